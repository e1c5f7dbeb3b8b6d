// What `zavrin analyze` and `zavrin merge` share: their options, the
// workspace they build from the paths file, the settings file and the
// command line, the analysis with its silent save, and the report.
//
// Standard output carries only the report (for `--report -`) and the
// settings file's load-failure line; everything else goes to standard
// error: warnings one line each, a one-line summary, a progress line on a
// terminal, and one line for a refusal or failure.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "runs/run_events.h"
#include "runs/workspace.h"

namespace zavrin::cli {

// The run was refused or failed (the reason is on standard error).
inline constexpr int kExitFailed = 1;

enum class WorkspaceOption {
  Origin,          // --origin DIR
  NoOrigin,        // --no-origin: analyse without an original folder
  Utility,         // --utility DIR
  Save,            // --save DIR
  Settings,        // --settings FILE
  Paths,           // --paths FILE
  Report,          // --report FILE|-
  Html,            // --html FILE|-
  NoSaveSettings,  // --no-save-settings
  ApplyDeletions,  // --apply-deletions
  Clean,           // --clean: empty the save folder first
  Jobs,            // --jobs N: threads that compare (and merge) paths
};

// The most threads --jobs takes.
inline constexpr std::size_t kMaxJobs = 256;

struct WorkspaceCall {
  std::optional<std::string> origin;
  bool no_origin = false;
  std::optional<std::string> utility;
  std::optional<std::string> save;
  std::string settings_file{SETTINGS_JSON};
  std::optional<std::string> paths_file;  // default PATHS_INI
  std::optional<std::string> report;      // "-": standard output
  std::optional<std::string> html;        // "-": standard output
  bool no_save_settings = false;
  bool apply_deletions = false;
  bool clean = false;
  std::size_t jobs = 0;  // 0: one per core
};

struct ParsedWorkspaceCall {
  WorkspaceCall call;
  std::string problem;  // empty when the call is well-formed
  bool ok() const { return problem.empty(); }
};

// Options take their value as the next word or after "=" (--origin=DIR).
// A next word that begins with "--" is not taken as a value (it is the
// next option, and the value is missing): such a value is written
// --origin=--DIR. Only the options in `allowed` are known; each may be
// given once; no operands.
ParsedWorkspaceCall parse_workspace_call(const Words& words, std::initializer_list<WorkspaceOption> allowed);

// Prints progress on a terminal and warnings on standard error.
class CliRunEvents : public RunEvents {
 public:
  CliRunEvents() : progress_(ProgressLine::for_stderr()) {}

  void progress(std::size_t done, std::size_t total, const std::string& text,
                std::string_view current) override;
  void warning(const std::string& text) override;

  // Clears the progress line before other output to standard error.
  void clear_progress() { progress_.clear(); }

 private:
  ProgressLine progress_;
};

// Fills `workspace` from the paths file and the command line, and loads the
// settings file (its load-failure line goes to standard output).
void prepare_workspace(const WorkspaceCall& call, Workspace& workspace);
// Only the folders of it, for a command that needs no selections.
void prepare_folders(const WorkspaceCall& call, Workspace& workspace);

// The analysis and its silent save. Returns kExitSuccess or, after printing
// the reason, kExitFailed (the run failed or the save failed).
int analyse(const WorkspaceCall& call, Workspace& workspace, CliRunEvents& events, AnalysisOutcome& outcome);

// Refuses, before anything is written, a call that would write into a
// protected place (protected_places.h): the settings file (unless it is not
// saved), the report file and, when the command `merges`, the save folder.
// kExitSuccess, or kExitFailed after one line naming both places.
int check_write_targets(const WorkspaceCall& call, const Workspace& workspace, bool merges);

// Writes the report when the call asks for one. kExitSuccess or kExitFailed.
int write_report(const WorkspaceCall& call, const Workspace& workspace);

// Writes the HTML report when the call asks for one: the analysis, and the
// merge's outcome when there was one. kExitSuccess or kExitFailed.
int write_html_report(const WorkspaceCall& call, const Workspace& workspace,
                      const MergeOutcome* merge = nullptr);

// "zavrin: " + `text` on standard error, line breaks inside turned to
// blanks so that it stays one line.
void report_line(std::string_view text);

// The end of analyze and merge: `status`, or kExitFailed when standard
// output could not take what was written to it (as their help says).
int finish(int status);

// The line for a failed silent save.
void report_settings_save_failure(const WorkspaceCall& call, const SettingsSaveReport& save);

// "1 file", "2 files": `count` and `noun`, plural with an "s".
std::string counted(std::size_t count, std::string_view noun);

// What the summary says about the settings file.
std::string settings_summary(const WorkspaceCall& call, const SettingsSaveReport& save);

}  // namespace zavrin::cli
