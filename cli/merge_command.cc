// zavrin merge: a full analysis, then the window's merge of the selected
// changes into the save folder.
#include <string>

#include "cli/commands.h"
#include "cli/left_at_exit.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "cli/workspace_call.h"

namespace zavrin::cli {
namespace {

// This text makes promises that run_merge_command has to keep: the order of the steps, the
// accepted options and the exit statuses. A change to any of them there needs the same change
// here.
constexpr std::string_view kMergeDetails =
    "Runs the analysis of 'zavrin analyze', then merges the selected changes of every\n"
    "mod, in load order, onto the original data and writes each merged file into the\n"
    "save folder under its relative path. Only the selections saved in the settings\n"
    "file decide what is taken; deletions are kept as in the original unless\n"
    "--apply-deletions is given.\n"
    "\n"
    "Order: the checks of every place the call writes (below), the analysis, its\n"
    "settings save, the report, the other checks of the save folder, the clean (with\n"
    "--clean), the merge and its writing, the second settings save, the HTML report.\n"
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
    "                       a link's target is untouched); default: merge over it.\n"
    "                       The old content is kept aside until every merged file\n"
    "                       is written and comes back when the merge fails; a\n"
    "                       mount point anywhere inside refuses the clean\n"
    "  --report FILE|-      write the analysis as JSON, as 'zavrin analyze' does\n"
    "  --html FILE|-        after the merge, write the analysis and the merge as one\n"
    "                       HTML page to share: the files written with their SHA-256\n"
    "                       and those left unwritten, with the reason\n"
    "  --no-save-settings   leave the settings file as it is\n"
    "  --jobs N             analyse and merge the paths on N threads (default: one\n"
    "                       per core); the result is the same for every N\n"
    "\n"
    "An option's value that begins with -- is written --OPTION=VALUE.\n"
    "\n"
    "Before anything is written, the save folder is refused when it is, contains\n"
    "or lies inside the original folder, a mod's folder (any mod of the mod manager's\n"
    "list, enabled or not) or the mod list's folder (config), or when it is or\n"
    "contains the mod manager's folder, its files folder, the working directory or\n"
    "the settings or paths file; the report, the HTML report and the settings file\n"
    "are checked as by 'zavrin analyze'. Links and mounts are followed to where they\n"
    "really lead.\n"
    "Inside the save folder no link is followed and no mount point crossed: a link at\n"
    "a file's place is replaced by the file; a path whose way passes a link or a\n"
    "mount point is not written. Such a path, a path of which nothing could be read,\n"
    "and a mod's file that could not be read again for the merge each get a warning.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (no utility or save folder, no analysis\n"
    "data, a refused save folder, report or settings file, a save path that is not a\n"
    "folder, a failed clean, write or settings save, standard output that cannot be\n"
    "written), 2 wrong call.\n";

// Runs the steps strictly in sequence, each one starting only when those before it succeeded. Once
// the call has parsed, every return passes through `finish`, on failure as well as on success.
int run_merge_command(const Words& words) {
  ParsedWorkspaceCall parsed = parse_workspace_call(
      words, {WorkspaceOption::Origin, WorkspaceOption::NoOrigin, WorkspaceOption::Utility,
              WorkspaceOption::Save, WorkspaceOption::Settings, WorkspaceOption::Paths,
              WorkspaceOption::ApplyDeletions, WorkspaceOption::Clean, WorkspaceOption::Report,
              WorkspaceOption::Html, WorkspaceOption::NoSaveSettings, WorkspaceOption::Jobs});
  if (!parsed.ok()) return usage_error(&kMergeCommand, parsed.problem);
  const WorkspaceCall& call = parsed.call;

  // The workspace stays allocated when the function returns, in ordinary builds, because the
  // process ends soon after. The reference only spares the dereference in the calls below.
  LeftAtExit<Workspace> kept;
  Workspace& workspace = *kept;
  prepare_workspace(call, workspace);
  // The option and the workspace flag have opposite senses: without --apply-deletions this is true
  // and deleted entries stay. It is set before the analysis and the merge, which both receive this
  // workspace.
  workspace.keep_deleted = !call.apply_deletions;
  // Checks the targets before the costly analysis and before any step that writes, so a refused
  // folder or file ends the call with nothing changed.
  if (int status = check_write_targets(call, workspace, /*merges=*/true); status != kExitSuccess) {
    return finish(status);
  }
  CliRunEvents events;
  AnalysisOutcome analysis;
  if (int status = analyse(call, workspace, events, analysis); status != kExitSuccess) return finish(status);
  // Written before the merge starts, so the JSON report holds the analysis even when the save
  // folder is refused or the merge fails later. A report that cannot be written stops the call
  // here, with the save folder not yet cleaned.
  if (int status = write_report(call, workspace); status != kExitSuccess) return finish(status);

  const MergeStart start = check_merge_start(workspace);
  if (!start.ready()) {
    report_line(start.message);
    return finish(kExitFailed);
  }
  // Declared outside the block below because `options.held` points into it during run_merge. When
  // no question is asked, it stays in its default state and the pointer is still valid.
  FolderAnswerResult answer;
  // Where a question about the folder's existing content arises, the command line has already
  // answered it: --clean means CleanFirst, and its absence means KeepFiles.
  if (start.ask_folder_question) {
    answer = apply_folder_answer(workspace.folders.paths.save,
                                 call.clean ? FolderAnswer::CleanFirst : FolderAnswer::KeepFiles);
    if (!answer.ok()) {
      report_line(answer.error);
      return finish(kExitFailed);
    }
  }

  MergeOptions options;
  // With --no-save-settings the merge skips its settings save altogether. Otherwise the result
  // comes back in `outcome.settings_save`, which is looked at only after the HTML report.
  options.settings_save = call.no_save_settings ? SettingsSave::Skip : SettingsSave::Silent;
  // Hands the merge what the folder answer set aside. The old content has to stay within reach
  // until the merge has succeeded, since a failed one brings it back.
  options.held = &answer.held;
  options.jobs = call.jobs;
  const MergeOutcome outcome = run_merge(workspace, events, options);
  // Clears the progress display before any message is printed, on the failure path too, so that no
  // message runs into a half-drawn line.
  events.clear_progress();
  // A failed merge ends here, without warnings, HTML report or summary. Single paths that could
  // not be written do not count as such a failure; they are reported below and the call can still
  // succeed.
  if (!outcome.ok()) {
    report_line(std::string(kMergeFailedPrefix) + outcome.error);
    return finish(kExitFailed);
  }
  // Paths left unwritten are named one by one before the HTML report is attempted, so the warnings
  // appear even if that report fails.
  for (const std::string& rel : outcome.unread_paths) {
    report_line("warning: not written, nothing of it could be read: " + rel);
  }
  for (const std::string& line : merge_warning_lines(outcome)) report_line("warning: " + line);
  // The files are written whatever becomes of the settings save: the page
  // names them either way.
  if (int status = write_html_report(call, workspace, &outcome); status != kExitSuccess)
    return finish(status);
  // A failed settings save makes the exit status a failure although the merged files are in place,
  // and the summary line is not printed.
  if (!outcome.settings_save.ok()) {
    report_settings_save_failure(call, outcome.settings_save);
    return finish(kExitFailed);
  }

  std::string summary =
      "merged " + counted(outcome.written_paths.size(), "file") + " into " + workspace.folders.paths.save;
  // Adds both kinds of unwritten path: 3 unread and 2 blocked give ", 5 not written". With none,
  // the phrase is left out.
  const std::size_t not_written = outcome.unread_paths.size() + outcome.blocked_paths.size();
  if (not_written > 0) summary += ", " + std::to_string(not_written) + " not written";
  summary += " (analysed " + counted(analysis.files_analysed, "file") + " of " +
             counted(analysis.mods_analysed, "mod") + "); " + settings_summary(call, outcome.settings_save);
  report_line(summary);
  return finish(kExitSuccess);
}

}  // namespace

// Stands after run_merge_command because it stores that function's address. The function itself
// names kMergeCommand for its usage error, which works through the declaration in the header.
const Command kMergeCommand = {
    "merge",
    "[--origin DIR | --no-origin] [--utility DIR] [--save DIR] [--settings FILE] [--paths FILE] "
    "[--apply-deletions] [--clean] [--report FILE|-] [--html FILE|-] [--no-save-settings] [--jobs N]",
    "analyse, then merge the selected changes into the save folder",
    kMergeDetails,
    run_merge_command,
};

}  // namespace zavrin::cli
