/*
 * Splits a command's words into flags and operands and composes the help and error texts. Each
 * text is built whole in one string and then written by a single call, to standard error or
 * standard output depending on the stream asked for. Both help texts and the answer to a wrong
 * call take their usage line from the same helper, so they can't differ in it.
 */
#include "cli/usage.h"

#include <algorithm>
#include <string>

#include "cli/output.h"

namespace zavrin::cli {
namespace {

constexpr std::string_view kProgramSynopsis = "COMMAND [ARGUMENTS]";

// A wrong call repeats the caller's words, which may hold any bytes.
void put(std::FILE* to, std::string_view text) {
  if (to == stderr) {
    write_text_stderr(text);
  } else {
    write_text_stdout(text);
  }
}

std::string usage_line(const Command* command) {
  std::string line = "usage: zavrin ";
  if (command == nullptr) {
    line.append(kProgramSynopsis);
  } else {
    line.append(command->name);
    line.push_back(' ');
    line.append(command->synopsis);
  }
  line.push_back('\n');
  return line;
}

}  // namespace

bool ParsedCall::has_flag(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

ParsedCall parse_call(const Words& words, std::initializer_list<std::string_view> known_flags,
                      std::size_t operand_count) {
  // An unknown flag ends the parse at once; operands are counted after the last word, so the count
  // is judged on the complete call.
  ParsedCall call;
  bool flags_ended = false;
  for (std::string_view word : words) {
    if (!flags_ended && word == "--") {
      flags_ended = true;
    } else if (!flags_ended && word.size() > 1 && word.front() == '-') {
      if (std::find(known_flags.begin(), known_flags.end(), word) == known_flags.end()) {
        call.problem = "unknown option '" + std::string(word) + "'";
        return call;
      }
      call.flags.emplace_back(word);
    } else {
      call.operands.emplace_back(word);
    }
  }
  if (call.operands.size() < operand_count) {
    call.problem = "missing file name";
  } else if (call.operands.size() > operand_count) {
    // The index is that of the first surplus operand: with two expected and "a b c" given, it
    // names "c".
    call.problem = "unexpected argument '" + call.operands[operand_count] + "'";
  }
  return call;
}

// Looks at the raw words without knowing the options, so "-h" counts as a request for help even
// where it stands as an option's value.
bool asks_for_help(const Words& words) {
  for (std::string_view word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

void print_overview(std::FILE* to) {
  std::string text = usage_line(nullptr);
  text.append(
      "\nZavrin JSON Analyzer on the command line: the engine of the window, for the game's\n"
      "JSON data tables and the mods that change them.\n\ncommands:\n");
  std::size_t width = 0;
  for (const Command* command : kCommands) width = std::max(width, command->name.size());
  for (const Command* command : kCommands) {
    text.append("  ");
    text.append(command->name);
    // Pads names to the longest one plus three blanks: with a longest name of 7 letters, "status"
    // has 6 and gets 7 - 6 + 3 = 4 blanks.
    text.append(width - command->name.size() + 3, ' ');
    text.append(command->summary);
    text.push_back('\n');
  }
  text.append("\n'zavrin COMMAND --help' explains one command.\n");
  put(to, text);
}

void print_command_help(const Command& command, std::FILE* to) {
  std::string text = usage_line(&command);
  text.push_back('\n');
  text.append(command.details);
  put(to, text);
}

int usage_error(const Command* command, std::string_view problem) {
  std::string text = "zavrin: ";
  text.append(problem);
  text.push_back('\n');
  text.append(usage_line(command));
  // Inserts before the final line break, so the hint ends up on the usage line itself.
  if (command == nullptr) text.insert(text.size() - 1, "  ('zavrin --help' lists the commands)");
  put(stderr, text);
  return kExitTrouble;
}

}  // namespace zavrin::cli
