// zavrin analyze: the cumulative analysis of the window, on the workspace
// the paths file names, with the saved selections restored and saved back.
#include <string>

#include "cli/commands.h"
#include "cli/left_at_exit.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "cli/workspace_call.h"

namespace zavrin::cli {
namespace {

// The option list here, the synopsis in kAnalyzeCommand and the set passed to parse_workspace_call
// in run_analyze are kept by hand. A new option has to go into all three, or the help and the
// parser disagree.
constexpr std::string_view kAnalyzeDetails =
    "Walks every JSON file of every mod the mod manager has enabled (its folder's\n"
    "config/config.ini, mods in files/<mod>), in load order, and compares each with\n"
    "the original data and all the mods before it, as the window's analysis does.\n"
    "The selections saved in the settings file are restored, and the settings file is\n"
    "written back afterwards. Folders not given here come from the paths file.\n"
    "\n"
    "  --origin DIR         the game's original data folder\n"
    "  --no-origin          analyse without one: the first mod carrying a path serves\n"
    "                       as its original (also when the paths file names none)\n"
    "  --utility DIR        the mod manager's folder\n"
    "  --settings FILE      the settings file (default merge_settings.json)\n"
    "  --paths FILE         the paths file, only read (default paths_config.ini)\n"
    "  --report FILE|-      write the analysis as JSON (mods, then files with their\n"
    "                       change records), to FILE or standard output\n"
    "  --html FILE|-        write the analysis as one HTML page to share (Korean, like\n"
    "                       the window; opens in a browser without a network)\n"
    "  --no-save-settings   leave the settings file as it is\n"
    "  --jobs N             compare the paths on N threads (default: one per core);\n"
    "                       the result is the same for every N, and 1 compares one\n"
    "                       file after the other\n"
    "\n"
    "An option's value that begins with -- is written --OPTION=VALUE.\n"
    "\n"
    "Before anything is written, a report (JSON or HTML) inside the original folder,\n"
    "a mod's folder (any mod of the mod manager's list), the mod list's folder or the\n"
    "save folder, or in place of the settings or paths file, is refused, and so is a\n"
    "settings file inside the original folder or a mod's folder; links and mounts\n"
    "are followed to where they really lead.\n"
    "\n"
    "Standard output carries only the report (with -) and the settings file's load\n"
    "failure line. A summary, warnings and, on a terminal, progress go to standard\n"
    "error.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no utility folder, a refused report or\n"
    "settings file, the mod list cannot be read, the report, standard output or the\n"
    "settings file cannot be written), 2 wrong call.\n";

// Runs as a chain of steps over one workspace: parse, prepare, check the targets, analyse, write
// the reports, print the summary. The first step that returns anything but kExitSuccess ends the
// run with that status, so later steps can rely on the earlier ones. A wrong call returns straight
// from usage_error; every later exit goes through finish().
int run_analyze(const Words& words) {
  ParsedWorkspaceCall parsed = parse_workspace_call(
      words, {WorkspaceOption::Origin, WorkspaceOption::NoOrigin, WorkspaceOption::Utility,
              WorkspaceOption::Settings, WorkspaceOption::Paths, WorkspaceOption::Report,
              WorkspaceOption::Html, WorkspaceOption::NoSaveSettings, WorkspaceOption::Jobs});
  if (!parsed.ok()) return usage_error(&kAnalyzeCommand, parsed.problem);
  const WorkspaceCall& call = parsed.call;

  LeftAtExit<Workspace> kept;
  Workspace& workspace = *kept;
  prepare_workspace(call, workspace);
  // Comes before the analysis because a refused target has to stop the run before anything is
  // written. The command merges nothing, hence the false.
  if (int status = check_write_targets(call, workspace, /*merges=*/false); status != kExitSuccess) {
    return finish(status);
  }
  CliRunEvents events;
  AnalysisOutcome outcome;
  // Fills outcome, the settings save's result included: no later step is handed outcome before
  // settings_summary reads that result. The reports below are therefore written after the save has
  // been decided.
  if (int status = analyse(call, workspace, events, outcome); status != kExitSuccess) return finish(status);
  // The JSON report goes first; if it fails, the HTML page is not attempted and no summary is
  // printed.
  if (int status = write_report(call, workspace); status != kExitSuccess) return finish(status);
  if (int status = write_html_report(call, workspace); status != kExitSuccess) return finish(status);

  // The parts about unreadable files and duplicates appear only when their counts are above zero.
  // With 0 unreadable files and 2 duplicates, the file and mod counts are followed by the
  // duplicates and then, after a semicolon, the settings part.
  std::string summary =
      "analysed " + counted(outcome.files_analysed, "file") + " of " + counted(outcome.mods_analysed, "mod");
  if (outcome.unreadable_files > 0)
    summary += ", " + std::to_string(outcome.unreadable_files) + " unreadable";
  if (outcome.duplicates_skipped > 0) {
    summary += ", " + counted(outcome.duplicates_skipped, "duplicate path") + " skipped";
  }
  summary += "; " + settings_summary(call, outcome.settings_save);
  report_line(summary);
  return finish(kExitSuccess);
}

}  // namespace

// The initializers are positional and follow the field order of Command. A const at namespace
// scope is local to its file by default; the extern declaration in commands.h makes this one
// visible to the kCommands table and lets run_analyze name it above its definition.
const Command kAnalyzeCommand = {
    "analyze",
    "[--origin DIR | --no-origin] [--utility DIR] [--settings FILE] [--paths FILE] [--report FILE|-] "
    "[--html FILE|-] [--no-save-settings] [--jobs N]",
    "analyse the enabled mods against the original data, as the window does",
    kAnalyzeDetails,
    run_analyze,
};

}  // namespace zavrin::cli
