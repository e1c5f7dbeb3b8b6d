// zavrin merge: a full analysis, then the window's merge of the selected
// changes into the save folder.
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "cli/workspace_call.h"

namespace zavrin::cli {
namespace {

constexpr std::string_view kDetails =
    "Runs the analysis of 'zavrin analyze', then merges the selected changes of every\n"
    "mod, in load order, onto the original data and writes each merged file into the\n"
    "save folder under its relative path. Only the selections saved in the settings\n"
    "file decide what is taken; deletions are kept as in the original unless\n"
    "--apply-deletions is given.\n"
    "\n"
    "Order: the analysis, its settings save, the report, the checks of the save\n"
    "folder, the clean (with --clean), the merge and its writing, the second settings\n"
    "save. A refused merge has already written the settings and the report.\n"
    "\n"
    "  --origin DIR         the game's original data folder\n"
    "  --no-origin          analyse without one: the first mod carrying a path serves\n"
    "                       as its original (also when the paths file names none)\n"
    "  --utility DIR        the mod manager's folder\n"
    "  --save DIR           the folder the merged files go to\n"
    "  --settings FILE      the settings file (default merge_settings.json)\n"
    "  --paths FILE         the paths file, only read (default paths_config.ini)\n"
    "  --apply-deletions    apply the selected deletions of the mods\n"
    "  --clean              empty the save folder first (files, links and folders;\n"
    "                       a link's target is untouched); default: merge over it\n"
    "  --report FILE|-      write the analysis as JSON, as 'zavrin analyze' does\n"
    "  --no-save-settings   leave the settings file as it is\n"
    "\n"
    "The save folder may not be, contain or lie inside the original folder or a mod's\n"
    "folder, nor be or contain the mod manager's folder or the working directory. A\n"
    "path of which nothing could be read is not written; each gets a warning.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no utility or save folder, no analysis\n"
    "data, overlapping folders, a save path that is not a folder, a failed clean,\n"
    "write or settings save), 2 wrong call.\n";

int run_merge_command(const Words& words) {
  ParsedWorkspaceCall parsed = parse_workspace_call(
      words,
      {WorkspaceOption::Origin, WorkspaceOption::NoOrigin, WorkspaceOption::Utility, WorkspaceOption::Save,
       WorkspaceOption::Settings, WorkspaceOption::Paths, WorkspaceOption::ApplyDeletions,
       WorkspaceOption::Clean, WorkspaceOption::Report, WorkspaceOption::NoSaveSettings});
  if (!parsed.ok()) return usage_error(&kMergeCommand, parsed.problem);
  const WorkspaceCall& call = parsed.call;

  Workspace workspace;
  prepare_workspace(call, workspace);
  workspace.keep_deleted = !call.apply_deletions;
  CliRunEvents events;
  AnalysisOutcome analysis;
  if (int status = analyse(call, workspace, events, analysis); status != kExitSuccess)
    return finish_output(status);
  if (int status = write_report(call, workspace); status != kExitSuccess) return finish_output(status);

  const MergeStart start = check_merge_start(workspace);
  if (!start.ready()) {
    report_line(start.message);
    return finish_output(kExitFailed);
  }
  if (start.ask_folder_question) {
    const FolderAnswerResult answer = apply_folder_answer(
        workspace.folders.paths.save, call.clean ? FolderAnswer::CleanFirst : FolderAnswer::KeepFiles);
    if (!answer.ok()) {
      report_line(answer.error);
      return finish_output(kExitFailed);
    }
  }

  MergeOptions options;
  options.settings_save = call.no_save_settings ? SettingsSave::Skip : SettingsSave::Silent;
  const MergeOutcome outcome = run_merge(workspace, events, options);
  events.clear_progress();
  if (!outcome.ok()) {
    report_line(std::string(kMergeFailedPrefix) + outcome.error);
    return finish_output(kExitFailed);
  }
  for (const std::string& rel : outcome.unread_paths) {
    report_line("warning: not written, nothing of it could be read: " + rel);
  }
  if (!outcome.settings_save.ok()) {
    report_settings_save_failure(call, outcome.settings_save);
    return finish_output(kExitFailed);
  }

  std::string summary =
      "merged " + counted(outcome.written_paths.size(), "file") + " into " + workspace.folders.paths.save;
  if (!outcome.unread_paths.empty())
    summary += ", " + std::to_string(outcome.unread_paths.size()) + " not written";
  summary += " (analysed " + counted(analysis.files_analysed, "file") + " of " +
             counted(analysis.mods_analysed, "mod") + "); " + settings_summary(call, outcome.settings_save);
  report_line(summary);
  return finish_output(kExitSuccess);
}

}  // namespace

const Command kMergeCommand = {
    "merge",
    "[--origin DIR | --no-origin] [--utility DIR] [--save DIR] [--settings FILE] [--paths FILE] "
    "[--apply-deletions] [--clean] [--report FILE|-] [--no-save-settings]",
    "analyse, then merge the selected changes into the save folder",
    kDetails,
    run_merge_command,
};

}  // namespace zavrin::cli
