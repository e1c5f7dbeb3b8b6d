// zavrin status: whether the save folder's last merge still matches the
// mods, the original data and the merged files on disk.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "cli/workspace_call.h"
#include "engine/engine.h"
#include "runs/merge_status.h"

namespace zavrin::cli {
namespace {

// The state words, line words and JSON keys quoted here are produced by state_word and
// listed_changes, and the exit statuses by run_status, so a change there needs the same change in
// this text.
constexpr std::string_view kStatusDetails =
    "Compares the merge record that every merge leaves in the save folder\n"
    "(.zavrin-merge-record) with the disk now: the merged files it wrote, the\n"
    "original and mod files it read, the mods the mod manager enables and the\n"
    "original and utility folders. Folders not given here come from the paths file.\n"
    "\n"
    "  --origin DIR         the game's original data folder\n"
    "  --no-origin          no original folder\n"
    "  --utility DIR        the mod manager's folder\n"
    "  --save DIR           the save folder whose last merge is looked at\n"
    "  --paths FILE         the paths file, only read (default paths_config.ini)\n"
    "  --json               print one JSON document instead of lines\n"
    "\n"
    "Standard output: a first line \"current\", \"stale\" or \"no merge record\" with the\n"
    "merge's time and save folder, then one line per change: \"result changed\",\n"
    "\"result removed\" (relative paths), \"input changed\", \"input removed\" (paths as\n"
    "the merge read them), \"mod added\", \"mod removed\", \"folder changed\" (origin,\n"
    "utility). With --json the same as one document: state (\"current\", \"stale\",\n"
    "\"no_record\"), save, time, then the lists results_changed, results_removed,\n"
    "inputs_changed, inputs_removed, mods_added, mods_removed, folders_changed.\n"
    "\n"
    "Exit status: 0 the merge is current, 1 stale or no record, 2 trouble (no save\n"
    "folder, a record or mod list that cannot be read, a wrong call).\n";

constexpr std::string_view kJsonFlag = "--json";

// Ties one list of the status to its name in each output form. The list is pointed to, not copied,
// so a Listed must not outlive the MergeStatus it was made from.
struct Listed {
  std::string_view line_word;  // the text lines' word
  std::string_view json_key;
  const std::vector<std::string>* items;
};

// Both output forms loop over this one table, so its order is the order of the text lines and of
// the JSON members, and a new kind of change added here shows up in both.
std::vector<Listed> listed_changes(const MergeStatus& status) {
  return {
      {"result changed", "results_changed", &status.results_changed},
      {"result removed", "results_removed", &status.results_removed},
      {"input changed", "inputs_changed", &status.inputs_changed},
      {"input removed", "inputs_removed", &status.inputs_removed},
      {"mod added", "mods_added", &status.mods_added},
      {"mod removed", "mods_removed", &status.mods_removed},
      {"folder changed", "folders_changed", &status.folders_changed},
  };
}

// The json flag matters for a missing record alone: "no_record" as a JSON word, "no merge record"
// in the text line. Trouble leaves the switch and gets the last return, though run_status reports
// that state and ends before it asks for a word.
std::string_view state_word(MergeStatus::State state, bool json) {
  switch (state) {
    case MergeStatus::State::Current:
      return "current";
    case MergeStatus::State::Stale:
      return "stale";
    case MergeStatus::State::NoRecord:
      return json ? "no_record" : "no merge record";
    case MergeStatus::State::Trouble:
      break;
  }
  return "trouble";
}

std::string json_text(const MergeStatus& status, const std::string& save) {
  Value top = Value::object();
  Object& members = top.as_object();
  members.set("state", Value::string(state_word(status.state, true)));
  members.set("save", Value::string(save));
  members.set("time", Value::string(status.record.time));
  // An empty list is still written, as an empty array, so a reader finds the same keys in each
  // state.
  for (const Listed& listed : listed_changes(status)) {
    Value items = Value::array();
    for (const std::string& item : *listed.items) items.as_array().push_back(Value::string(item));
    members.set(listed.json_key, std::move(items));
  }
  return ZavrinAnalyzerEngine::file_text(top);
}

// A stale merge with one new mod gives "stale: merge of TIME in SAVE" and then "mod added: NAME".
// Without a record the first line is "no merge record in SAVE", as there is no merge time to tell.
std::string lines_text(const MergeStatus& status, const std::string& save) {
  std::string text(state_word(status.state, false));
  if (status.state != MergeStatus::State::NoRecord) text += ": merge of " + status.record.time;
  text += " in " + save + "\n";
  for (const Listed& listed : listed_changes(status)) {
    for (const std::string& item : *listed.items) text += std::string(listed.line_word) + ": " + item + "\n";
  }
  return text;
}

int run_status(const Words& words) {
  // --json is this command's own; the folder options are those of analyze.
  Words rest;
  // Counted instead of kept as a yes or no, because the flag is taken out before
  // parse_workspace_call, whose own check for repeated options therefore can't see it.
  int json_flags = 0;
  for (std::string_view word : words) {
    if (word == kJsonFlag) {
      ++json_flags;
    } else {
      rest.push_back(word);
    }
  }
  if (json_flags > 1) return usage_error(&kStatusCommand, "--json given twice");
  // An option that other commands take but this list leaves out, such as --clean, is answered as
  // an unknown option.
  ParsedWorkspaceCall parsed =
      parse_workspace_call(rest, {WorkspaceOption::Origin, WorkspaceOption::NoOrigin,
                                  WorkspaceOption::Utility, WorkspaceOption::Save, WorkspaceOption::Paths});
  if (!parsed.ok()) return usage_error(&kStatusCommand, parsed.problem);

  Workspace workspace;
  // Has to come before the check, which works on the folders filled in here. The settings file is
  // not loaded, since the status needs no selections.
  prepare_folders(parsed.call, workspace);
  const std::string& save = workspace.folders.paths.save;
  const MergeStatus status = check_merge_status(workspace.folders);
  // Trouble puts one line on standard error and no document on standard output, with --json too.
  if (status.state == MergeStatus::State::Trouble) {
    report_line(status.error);
    return finish_output(kExitTrouble);
  }
  const bool written =
      json_flags > 0 ? write_stdout(json_text(status, save)) : write_text_stdout(lines_text(status, save));
  if (!written) return finish_output(kExitTrouble);
  // Stale and no record share kExitDifferences. The second argument is the status used instead
  // when standard output could not take the text.
  return finish_output(status.state == MergeStatus::State::Current ? kExitSuccess : kExitDifferences,
                       kExitTrouble);
}

}  // namespace

const Command kStatusCommand = {
    "status",
    "[--origin DIR | --no-origin] [--utility DIR] [--save DIR] [--paths FILE] [--json]",
    "tell whether the save folder's last merge still matches the mods and the files",
    kStatusDetails,
    run_status,
};

}  // namespace zavrin::cli
