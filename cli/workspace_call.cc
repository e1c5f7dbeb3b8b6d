/*
 * Carries a command from its words to its reports. The words are parsed into a WorkspaceCall; the
 * folders are then filled from the paths file, with command-line values laid over them, and the
 * settings are loaded. The check of the write targets reads those folders, so it belongs after the
 * preparation and before the first write. The analysis fills the registry from which both reports
 * are made. Failures are printed where they are found, and the caller gets an exit status.
 */
#include "cli/workspace_call.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <initializer_list>

#include "cli/html_report.h"
#include "cli/output.h"
#include "cli/report.h"
#include "io/atomic_write.h"
#include "io/path_text.h"
#include "io/temp_files.h"
#include "runs/protected_places.h"
#include "settings/merge_settings.h"
#include "settings/paths_file.h"

namespace zavrin::cli {
namespace {

// One row per option: takes_value decides whether the parser looks for a value or refuses one
// given after "=".
struct OptionName {
  WorkspaceOption option;
  std::string_view name;
  bool takes_value;
};

// A new WorkspaceOption needs a row here, with the array size raised, and a case in set_option;
// without the row the parser answers it as unknown.
constexpr std::array<OptionName, 12> kOptionNames = {{
    {WorkspaceOption::Origin, "--origin", true},
    {WorkspaceOption::NoOrigin, "--no-origin", false},
    {WorkspaceOption::Utility, "--utility", true},
    {WorkspaceOption::Save, "--save", true},
    {WorkspaceOption::Settings, "--settings", true},
    {WorkspaceOption::Paths, "--paths", true},
    {WorkspaceOption::Report, "--report", true},
    {WorkspaceOption::Html, "--html", true},
    {WorkspaceOption::NoSaveSettings, "--no-save-settings", false},
    {WorkspaceOption::ApplyDeletions, "--apply-deletions", false},
    {WorkspaceOption::Clean, "--clean", false},
    {WorkspaceOption::Jobs, "--jobs", true},
}};

// A whole number from 1 to kMaxJobs, digits only; 0 when it is none.
std::size_t parse_jobs(std::string_view text) {
  // The length limit keeps the sum small, so it can't overflow. It counts leading zeros as well:
  // "007" gives 7, but "0256" is refused.
  if (text.empty() || text.size() > 3) return 0;
  std::size_t jobs = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    jobs = jobs * 10 + static_cast<std::size_t>(c - '0');
  }
  // "128" grows as 1, 12, 128 and is returned; "300" is above kMaxJobs and gives 0. A plain "0"
  // also gives 0 and so counts as no number.
  return jobs <= kMaxJobs ? jobs : 0;
}

// Stores what the parser has already checked. For options without a value the text is empty and
// ignored, and parse_jobs can't give 0 here because the parser has refused such a value.
void set_option(WorkspaceCall& call, WorkspaceOption option, std::string value) {
  switch (option) {
    case WorkspaceOption::Origin:
      call.origin = std::move(value);
      break;
    case WorkspaceOption::NoOrigin:
      call.no_origin = true;
      break;
    case WorkspaceOption::Utility:
      call.utility = std::move(value);
      break;
    case WorkspaceOption::Save:
      call.save = std::move(value);
      break;
    case WorkspaceOption::Settings:
      call.settings_file = std::move(value);
      break;
    case WorkspaceOption::Paths:
      call.paths_file = std::move(value);
      break;
    case WorkspaceOption::Report:
      call.report = std::move(value);
      break;
    case WorkspaceOption::Html:
      call.html = std::move(value);
      break;
    case WorkspaceOption::NoSaveSettings:
      call.no_save_settings = true;
      break;
    case WorkspaceOption::ApplyDeletions:
      call.apply_deletions = true;
      break;
    case WorkspaceOption::Clean:
      call.clean = true;
      break;
    case WorkspaceOption::Jobs:
      call.jobs = parse_jobs(value);
      break;
  }
}

std::string one_line(std::string_view text) {
  std::string line(text);
  // Each break character becomes a blank of its own, so a CR LF pair leaves two blanks.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

}  // namespace

// Goes through the words once and stops at the first problem, leaving the options read so far in
// the call; callers must look at ok() before they use it.
ParsedWorkspaceCall parse_workspace_call(const Words& words, std::initializer_list<WorkspaceOption> allowed) {
  ParsedWorkspaceCall parsed;
  std::vector<WorkspaceOption> seen;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::string_view name = word;
    std::optional<std::string> inline_value;
    // Splits at the first "=", so "--save=a=b" has the name --save and the value "a=b". A word
    // without the leading "--" stays whole.
    if (std::size_t equals = word.find('='); word.substr(0, 2) == "--" && equals != std::string_view::npos) {
      name = word.substr(0, equals);
      inline_value = std::string(word.substr(equals + 1));
    }
    // Stays null both for a name that is not in the table and for an option this command does not
    // allow, so the two get the same answer.
    const OptionName* known = nullptr;
    for (const OptionName& option : kOptionNames) {
      if (option.name == name && std::find(allowed.begin(), allowed.end(), option.option) != allowed.end()) {
        known = &option;
      }
    }
    if (known == nullptr) {
      if (word.empty() || word.front() != '-') {
        parsed.problem = "unexpected argument '" + std::string(word) + "'";
      } else {
        parsed.problem = "unknown option '" + std::string(name) + "'";
      }
      return parsed;
    }
    // Without this check a second value would silently replace the first in set_option.
    if (std::find(seen.begin(), seen.end(), known->option) != seen.end()) {
      parsed.problem = "option " + std::string(known->name) + " given twice";
      return parsed;
    }
    seen.push_back(known->option);
    std::string value;
    if (known->takes_value) {
      if (inline_value) {
        value = std::move(*inline_value);
      } else if (i + 1 < words.size() && words[i + 1].substr(0, 2) != "--") {
        // Moving the index on takes the value out of the loop, so it is not read again as an
        // option. A single "-" is accepted here, which makes "--report -" work.
        value = std::string(words[++i]);
      } else if (i + 1 < words.size()) {
        // "--save --clean" is a forgotten value, not a folder named
        // "--clean"; such a name is written --save=--clean.
        parsed.problem = "option " + std::string(known->name) +
                         " needs a value (one that begins with -- is written " + std::string(known->name) +
                         "=VALUE)";
        return parsed;
      } else {
        parsed.problem = "option " + std::string(known->name) + " needs a value";
        return parsed;
      }
      // Catches "--save=" as well as an empty next word, so a value that is present in the call is
      // never empty.
      if (value.empty()) {
        parsed.problem = "option " + std::string(known->name) + " needs a non-empty value";
        return parsed;
      }
    } else if (inline_value) {
      parsed.problem = "option " + std::string(known->name) + " takes no value";
      return parsed;
    }
    // Must be refused before it is stored: a jobs count of 0 in the call means one thread per
    // core, not a mistake.
    if (known->option == WorkspaceOption::Jobs && parse_jobs(value) == 0) {
      parsed.problem = "option --jobs needs a whole number from 1 to " + std::to_string(kMaxJobs);
      return parsed;
    }
    set_option(parsed.call, known->option, std::move(value));
  }
  // Checked after the loop because the two options may come in either order.
  if (parsed.call.origin && parsed.call.no_origin)
    parsed.problem = "--origin and --no-origin exclude each other";
  // One would overwrite the other, or both would run together on standard
  // output.
  if (parsed.call.report && parsed.call.html && *parsed.call.report == *parsed.call.html)
    parsed.problem = "--report and --html name the same place";
  return parsed;
}

void CliRunEvents::progress(std::size_t done, std::size_t total, const std::string& text,
                            std::string_view /*current*/) {
  progress_.update(done, total, text);
}

void CliRunEvents::warning(const std::string& text) {
  // The progress line has no line break of its own, so it is wiped first; otherwise the warning
  // would be printed into it.
  progress_.clear();
  report_line("warning: " + text);
}

void report_line(std::string_view text) { report_error(one_line(text)); }

int finish(int status) { return finish_output(status, kExitFailed); }

// Lays three sources over each other: what the workspace already holds, then the paths file, then
// the command line, which wins. Trouble with the paths file is only warned about, so the command
// goes on with the folders it has.
void prepare_folders(const WorkspaceCall& call, Workspace& workspace) {
  const std::filesystem::path paths_file =
      io::path_from_utf8(call.paths_file.value_or(std::string(PATHS_INI)));
  workspace.paths_file = paths_file;
  // As the window does: every line that can be read is used, and each line
  // left out is named.
  PathsLoadResult paths = load_paths(workspace.folders, paths_file, BrokenPathsLines::SkipTheLine);
  if (!paths.ok()) {
    report_line("warning: " + paths_file.string() +
                " could not be read, its folders are not used: " + paths.error);
  } else if (!paths.found && call.paths_file) {
    report_line("warning: no paths file " + paths_file.string());
  }
  for (const ini::SkippedLine& skipped : paths.skipped_lines) {
    report_line("warning: " + paths_file.string() + ", line " + std::to_string(skipped.line) + ": " +
                std::string(skipped.continuation ? "it continues a line that was left out"
                                                 : ini::describe(skipped.reason)) +
                "; the line is left out, the others are used");
  }

  // A reference into the workspace, so the assignments below change the folders that later steps
  // use.
  Paths& folders = workspace.folders.paths;
  // An empty or missing origin in the paths file also means no original:
  // the first mod that carries a path stands in for it.
  if (call.no_origin) folders.origin.clear();
  if (call.origin) folders.origin = *call.origin;
  // Utility takes a second step: ini_info has to follow the new folder, so sync_utility_paths runs
  // after the assignment and is given the new value.
  if (call.utility) {
    folders.utility = *call.utility;
    sync_utility_paths(workspace.folders.ini_info, folders.utility);
  }
  if (call.save) folders.save = *call.save;
}

void prepare_workspace(const WorkspaceCall& call, Workspace& workspace) {
  prepare_folders(call, workspace);
  workspace.settings_file = io::path_from_utf8(call.settings_file);
  SettingsLoadResult settings = load_custom_settings(workspace.settings, workspace.settings_file);
  // A settings file that fails to load does not stop the command; its line is printed and the work
  // goes on.
  if (!settings.ok()) write_text_stdout(settings.stdout_line + "\n");
}

// The outcome is handed back through the parameter on failure too. A run that worked but could not
// save its settings still counts as failed, and its own error is looked at first, so one reason is
// printed, not two.
int analyse(const WorkspaceCall& call, Workspace& workspace, CliRunEvents& events, AnalysisOutcome& outcome) {
  AnalysisOptions options;
  options.settings_save = call.no_save_settings ? SettingsSave::Skip : SettingsSave::Silent;
  options.jobs = call.jobs;
  outcome = run_analysis(workspace, events, options);
  // Comes before the error lines below, which would otherwise share a line with the progress
  // display.
  events.clear_progress();
  if (!outcome.ok()) {
    report_line(outcome.error);
    return kExitFailed;
  }
  if (!outcome.settings_save.ok()) {
    report_settings_save_failure(call, outcome.settings_save);
    return kExitFailed;
  }
  return kExitSuccess;
}

// Tries the targets in a fixed order (settings file, report, HTML report, save folder) and reports
// the first conflict alone. A target of "-" is skipped because standard output is no place on
// disk. The save folder is read from the workspace, as it may come from the paths file instead of
// the call.
int check_write_targets(const WorkspaceCall& call, const Workspace& workspace, bool merges) {
  const ProtectedPlaces places(workspace);
  std::optional<PlaceConflict> conflict;
  if (!call.no_save_settings) conflict = places.conflict(TargetKind::SettingsFile, call.settings_file);
  if (!conflict && call.report && *call.report != "-")
    conflict = places.conflict(TargetKind::Report, *call.report);
  if (!conflict && call.html && *call.html != "-") conflict = places.conflict(TargetKind::Report, *call.html);
  if (!conflict && merges) conflict = places.conflict(TargetKind::SaveFolder, workspace.folders.paths.save);
  if (!conflict) return kExitSuccess;
  report_line(conflict->message());
  return kExitFailed;
}

namespace {

// `target` is a file name or "-" for standard output.
int write_output(const std::string& target, const std::string& text, std::string_view what) {
  if (target == "-") {
    // Pushed out now, so that a report that cannot go out stops the command
    // before the merge; finish() names the failure.
    if (!write_stdout(text) || !flush_stdout()) return kExitFailed;
    return kExitSuccess;
  }
  const std::filesystem::path report = io::path_from_utf8(target);
  io::WriteResult written = io::atomic_write(report, text, io::Durability::Flush);
  if (!written.ok()) {
    report_line("cannot write the " + std::string(what) + ": " + written.error);
    return kExitFailed;
  }
  // A killed run may have left its temporary file beside the report.
  std::string ignored;
  // Cleaning up follows a successful write and can't fail the report, so the error text is
  // dropped. The folder is that of the resolved target, which may differ from the one in the given
  // name.
  const std::filesystem::path folder = io::resolve_write_target(report, ignored).parent_path();
  // A bare file name has an empty parent path; "." then stands for the current folder.
  io::remove_stale_temp_files(folder.empty() ? std::filesystem::path(u8".") : folder);
  return kExitSuccess;
}

}  // namespace

int write_report(const WorkspaceCall& call, const Workspace& workspace) {
  if (!call.report) return kExitSuccess;
  return write_output(*call.report, registry_report_text(workspace.registry), "report");
}

// Without a merge the pointer is null and the merge part of the input is left as it was built. The
// input holds a plain pointer to the registry, which is fine as the text is made before this
// function returns.
int write_html_report(const WorkspaceCall& call, const Workspace& workspace, const MergeOutcome* merge) {
  if (!call.html) return kExitSuccess;
  HtmlReportInput input;
  input.registry = &workspace.registry;
  input.folders = workspace.folders.paths;
  input.made_at = report_time_text(static_cast<long long>(std::time(nullptr)));
  // Both this call and report_merge take the opposite of keep_deleted, so the two parts of the
  // page follow the same choice about deletions.
  input.conflicts = report_conflicts(workspace.registry, !workspace.keep_deleted);
  if (merge != nullptr) input.merge = report_merge(*merge, !workspace.keep_deleted);
  return write_output(*call.html, html_report_text(input), "HTML report");
}

void report_settings_save_failure(const WorkspaceCall& call, const SettingsSaveReport& save) {
  report_line(std::string(kSettingsSaveErrorPrefix) + save.error + " (" + call.settings_file + ")");
}

// Zero takes the plural: "0 files", "1 file", "2 files". The noun must be one that needs nothing
// but an "s".
std::string counted(std::size_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text.append(noun);
  if (count != 1) text.push_back('s');
  return text;
}

// NotAsked and Failed read the same here; the reason for a failure goes out separately through
// report_settings_save_failure.
std::string settings_summary(const WorkspaceCall& call, const SettingsSaveReport& save) {
  switch (save.outcome) {
    case SettingsSaveOutcome::NotAsked:
      return "settings not saved";
    case SettingsSaveOutcome::NothingToSave:
      return "nothing to save in " + call.settings_file;
    case SettingsSaveOutcome::Saved:
      return "settings saved to " + call.settings_file;
    case SettingsSaveOutcome::Failed:
      return "settings not saved";
  }
  // Reached only by a value outside the four cases, for which the summary text is empty.
  return {};
}

}  // namespace zavrin::cli
