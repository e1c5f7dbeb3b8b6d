// zavrin conflicts: the analysis, then every route that records of more
// than one mod share, with the value the merge would write there and the
// mod that put it there.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/conflict_report.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "cli/workspace_call.h"
#include "engine/engine.h"
#include "engine/unicode_text.h"
#include "runs/conflict_view.h"

namespace zavrin::cli {
namespace {

constexpr std::string_view kConflictsDetails =
    "Runs the analysis as `zavrin analyze` does, then lists every conflict: a route of\n"
    "a file that change records of two or more mods share, the same route or one\n"
    "inside the other (a mod replacing a whole item, another changing one member of\n"
    "it). Each is shown at its topmost route with every record at or below it (mods\n"
    "in load order, with kind, route and value) and the winner: what the merge with\n"
    "the saved selections would write there, and the mod that put it there, or\n"
    "\"원본\" when the original's value stands.\n"
    "\n"
    "  --origin DIR, --no-origin, --utility DIR, --settings FILE, --paths FILE,\n"
    "  --no-save-settings   as for analyze\n"
    "  --apply-deletions    settle the winners as a merge that applies deletions\n"
    "  --json               one JSON document instead of text lines\n"
    "  --path REL           only the conflicts of this file (standard relative path)\n"
    "  --mod NAME           only the conflicts this mod takes part in\n"
    "\n"
    "Exit status: 0 no conflict, 1 some conflicts, 2 trouble (a wrong call, a refused\n"
    "settings file, an analysis that failed, output that could not be written).\n";

// The two values are optional so that an empty one, as in --mod=, still counts as given: it
// filters, and a second --mod is refused.
struct ConflictFilters {
  bool json = false;
  std::optional<std::string> path;
  std::optional<std::string> mod;
};

// Takes this command's own options out of `words`; the rest are the
// analysis's. The value forms are those of the workspace options.
std::string take_own_options(const Words& words, Words& rest, ConflictFilters& filters) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // The "--" is handed on together with everything after it, so nothing behind it is taken as
    // one of this command's options.
    if (word == "--") {
      rest.insert(rest.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
      break;
    }
    if (word == "--json") {
      if (filters.json) return "--json given twice";
      filters.json = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    std::string_view name;
    for (std::string_view option : {std::string_view("--path"), std::string_view("--mod")}) {
      // The '=' test keeps --path apart from the workspace option --paths: that word also begins
      // with --path, but its next character is 's', so it goes to rest.
      if (word == option || (word.size() > option.size() && word.substr(0, option.size()) == option &&
                             word[option.size()] == '=')) {
        slot = option == "--path" ? &filters.path : &filters.mod;
        name = option;
      }
    }
    if (slot == nullptr) {
      rest.push_back(word);
      continue;
    }
    if (slot->has_value()) return std::string(name) + " given twice";
    // A word longer than the name can only be the = form here: --mod=A is cut after 6 characters
    // and yields "A". Otherwise the next word is the value and is skipped by ++i, unless it begins
    // with "--"; such a value needs the = form.
    if (word.size() > name.size()) {
      *slot = std::string(word.substr(name.size() + 1));
    } else if (i + 1 < words.size() && words[i + 1].substr(0, 2) != "--") {
      *slot = std::string(words[++i]);
    } else {
      return std::string(name) + " needs a value";
    }
  }
  // An empty string means success; any other result is the problem text that run_conflicts passes
  // to usage_error.
  return {};
}

// Compares the name exactly, while the path filter ignores case.
bool takes_part_in(const ConflictView& view, const std::string& mod) {
  for (const ConflictChangeView& change : view.changes)
    if (change.mod_name == mod) return true;
  return false;
}

// Splits off its own options first, since the remaining words go to the parser shared with
// analyze, then analyses, collects the views that pass both filters, and prints them in one form.
// The exit status follows the filtered list: conflicts that --path or --mod leave out do not
// count.
int run_conflicts(const Words& words) {
  ConflictFilters filters;
  Words rest;
  if (std::string problem = take_own_options(words, rest, filters); !problem.empty())
    return usage_error(&kConflictsCommand, problem);
  ParsedWorkspaceCall parsed =
      parse_workspace_call(rest, {WorkspaceOption::Origin, WorkspaceOption::NoOrigin,
                                  WorkspaceOption::Utility, WorkspaceOption::Settings, WorkspaceOption::Paths,
                                  WorkspaceOption::NoSaveSettings, WorkspaceOption::ApplyDeletions});
  if (!parsed.ok()) return usage_error(&kConflictsCommand, parsed.problem);
  const WorkspaceCall& call = parsed.call;

  Workspace workspace;
  prepare_workspace(call, workspace);
  // Turned back again where the views are made: with --apply-deletions this is false and
  // path_conflict_views receives true.
  workspace.keep_deleted = !call.apply_deletions;
  // The helper's own status is dropped for 2, here and after analyse, because 1 from this command
  // means that conflicts were found.
  if (check_write_targets(call, workspace, /*merges=*/false) != kExitSuccess)
    return finish_output(kExitTrouble);
  CliRunEvents events;
  AnalysisOutcome outcome;
  if (analyse(call, workspace, events, outcome) != kExitSuccess) return finish_output(kExitTrouble);
  // Takes the progress display away before the result is printed.
  events.clear_progress();

  const Registry& registry = workspace.registry;
  std::vector<ConflictView> views;
  // Any spelling of a path names it, as in the merge.
  const std::string path_filter = filters.path ? unicode::fold_case(*filters.path) : std::string();
  for (const PathConflicts& path : registry_conflicts(registry).paths()) {
    // Tested before the views are built, so other files cost no view. Both sides are case-folded.
    if (filters.path && path.folded != path_filter) continue;
    for (ConflictView& view : path_conflict_views(registry, path, !workspace.keep_deleted)) {
      // The filter picks whole groups: a conflict that the mod takes part in keeps the other mods'
      // changes too. It has to run before the view is moved from.
      if (filters.mod && !takes_part_in(view, *filters.mod)) continue;
      views.push_back(std::move(view));
    }
  }

  const bool written = filters.json ? write_stdout(ZavrinAnalyzerEngine::file_text(conflict_report(views)))
                                    : write_text_stdout(conflict_lines(views));
  // The file and mod counts cover the whole analysis, the conflict count only what passed the
  // filters.
  report_line("analysed " + counted(outcome.files_analysed, "file") + " of " +
              counted(outcome.mods_analysed, "mod") + "; " + counted(views.size(), "conflict"));
  // Checked before the conflict count, so output that could not be written gives 2 even when there
  // are conflicts.
  if (!written) return finish_output(kExitTrouble);
  return finish_output(views.empty() ? kExitSuccess : kExitDifferences);
}

}  // namespace

// The synopsis joins the options of both parsers: --json, --path and --mod from take_own_options,
// the others from parse_workspace_call.
const Command kConflictsCommand = {
    "conflicts",
    "[--origin DIR | --no-origin] [--utility DIR] [--settings FILE] [--paths FILE] [--no-save-settings] "
    "[--apply-deletions] [--json] [--path REL] [--mod NAME]",
    "list the routes more than one mod changes, and which one wins",
    kConflictsDetails,
    run_conflicts,
};

}  // namespace zavrin::cli
