// zavrin: the analysis engine on the command line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "engine/allocator_tuning.h"
#include "io/program_arguments.h"

namespace zavrin::cli {
namespace {

// Matches the whole name exactly, without abbreviations. Null means no such command, which the
// caller must check before using the result.
const Command* find_command(std::string_view name) {
  for (const Command* command : kCommands) {
    if (command->name == name) return command;
  }
  return nullptr;
}

// Takes the first word as the command, so the list must not begin with the program's own name.
int dispatch(const Words& words) {
  if (words.empty()) return usage_error(nullptr, "no command given");
  std::string_view name = words.front();
  if (name == "--help" || name == "-h") {
    print_overview(stdout);
    return finish_output(kExitSuccess);
  }
  const Command* command = find_command(name);
  if (command == nullptr) return usage_error(nullptr, "unknown command '" + std::string(name) + "'");
  Words rest(words.begin() + 1, words.end());
  // Help is answered before `run`, so a call that asks for it never starts the command's work.
  if (asks_for_help(rest)) {
    print_command_help(*command, stdout);
    return finish_output(kExitSuccess);
  }
  return command->run(rest);
}

}  // namespace
}  // namespace zavrin::cli

int main(int argc, char** argv) {
  // Comes first so that the tuning is in place before the arguments and the command's data are
  // allocated.
  zavrin::tune_allocator();
  // UTF-8 on every system (on Windows read from the UTF-16 command line).
  const std::vector<std::string> arguments = zavrin::io::program_arguments(argc, argv);
  zavrin::cli::Words words(arguments.begin(), arguments.end());
  return zavrin::cli::dispatch(words);
}
