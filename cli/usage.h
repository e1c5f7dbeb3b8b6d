// How zavrin is called: splitting a command's words into operands and flags,
// the help texts, and the answer to a wrong call.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace zavrin::cli {

struct ParsedCall {
  std::vector<std::string> operands;
  std::vector<std::string> flags;
  std::string problem;  // empty when the call is well-formed

  bool ok() const { return problem.empty(); }
  bool has_flag(std::string_view flag) const;
};

// Words that begin with "-" (other than "-" itself) are flags and must be
// one of `known_flags`; after "--" every word is an operand, so a file whose
// name begins with "-" can still be named. The call must have exactly
// `operand_count` operands.
ParsedCall parse_call(const Words& words, std::initializer_list<std::string_view> known_flags,
                      std::size_t operand_count);

// True when the words ask for help ("--help" or "-h" before any "--").
bool asks_for_help(const Words& words);

// `zavrin --help`: every command with its summary.
void print_overview(std::FILE* to);

// `zavrin NAME --help`.
void print_command_help(const Command& command, std::FILE* to);

// Reports a wrong call on standard error: the problem, then the usage line of
// `command` (of zavrin itself when null). Returns kExitTrouble.
int usage_error(const Command* command, std::string_view problem);

}  // namespace zavrin::cli
