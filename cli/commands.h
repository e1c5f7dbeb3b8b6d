// The subcommands of zavrin and the table main.cc dispatches on.
#pragma once

#include <string_view>
#include <vector>

namespace zavrin::cli {

// Exit statuses, as diff(1) has them.
inline constexpr int kExitSuccess = 0;      // done; for diff: the files do not differ
inline constexpr int kExitDifferences = 1;  // diff: there are changes
inline constexpr int kExitTrouble = 2;      // a file could not be used, or a wrong call

// The words of the command line after the command's name.
using Words = std::vector<std::string_view>;

struct Command {
  std::string_view name;
  std::string_view synopsis;  // what follows the name on the usage line
  std::string_view summary;   // its line in `zavrin --help`
  std::string_view details;   // the rest of `zavrin NAME --help`
  // Runs the command; `--help` never reaches it. Returns the exit status.
  int (*run)(const Words& words);
};

// One definition per file, cli/<name>_command.cc.
extern const Command kDiffCommand;
extern const Command kFormatCommand;
extern const Command kAnalyzeCommand;
extern const Command kMergeCommand;
extern const Command kConflictsCommand;
extern const Command kStatusCommand;

// The commands in the order `zavrin --help` lists them.
inline constexpr const Command* kCommands[] = {
    &kDiffCommand, &kFormatCommand, &kAnalyzeCommand, &kMergeCommand, &kConflictsCommand, &kStatusCommand,
};

}  // namespace zavrin::cli
