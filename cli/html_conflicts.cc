/*
 * Turns the conflict table of an analysis into the report's plain records, then writes those
 * records as the compact JSON that the page's script unpacks. report_conflicts flattens path,
 * group and change into one list in which the groups of a path stay together.
 * append_conflicts_data depends on that order, because it compares each conflict only with the one
 * before it to decide whether to open a new path. The script reads the arrays by position, so the
 * order of the fields written here has to match conflictItems and conflictRow in html_page.cc.
 */
#include "cli/html_conflicts.h"

#include <unordered_map>

#include "cli/html_text.h"
#include "engine/text_form.h"
#include "runs/conflict_view.h"

namespace zavrin::cli {

// One path can give several conflicts, one for each of its views; each repeats the path, and
// append_conflicts_data folds the repeats together again.
std::vector<ReportConflict> report_conflicts(const Registry& registry, bool apply_deletions) {
  std::vector<ReportConflict> conflicts;
  for (const PathConflicts& path : registry_conflicts(registry).paths()) {
    for (const ConflictView& view : path_conflict_views(registry, path, apply_deletions)) {
      // The reference stays valid while this conflict is filled, since the vector does not grow
      // again until the next view.
      ReportConflict& conflict = conflicts.emplace_back();
      conflict.path = view.rel;
      conflict.route = view.route;
      for (const ConflictChangeView& change : view.changes) {
        // A deletion gets empty text, which keeps it apart from a change to a real null, whose
        // quoted form is not empty. A change switched on inside a file that takes no part counts
        // as not selected.
        conflict.mods.push_back({change.mod_name, change.type,
                                 change.type == kChangeDelete ? std::string() : quoted_text(change.value),
                                 change.route, change.selected && change.file_takes_part});
      }
      // When the merge writes nothing at the route, the value is the marker text and not an empty
      // string, which could pass for a blank value.
      conflict.winner = view.winner;
      conflict.winner_value =
          view.winner_present ? quoted_text(view.winner_value) : std::string(kNothingThere);
    }
  }
  return conflicts;
}

// Appends to `out` without clearing it. Two conflicts on path A and one on B come out as
// [["A",[g1,g2]],["B",[g3]]], with a line break between the paths.
void append_conflicts_data(std::string& out, const std::vector<ReportConflict>& conflicts,
                           const std::vector<std::string>& mod_names) {
  // A mod goes out as its place in load order: a name repeated in every
  // change of 100,000 conflicts would double the block.
  std::unordered_map<std::string_view, std::size_t> mod_places;
  // The keys are views into `mod_names`, which outlives the map. If a name occurs twice, emplace
  // keeps the first place.
  for (std::size_t m = 0; m < mod_names.size(); ++m) mod_places.emplace(mod_names[m], m);
  out.push_back('[');
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    const ReportConflict& conflict = conflicts[i];
    // Only neighbours are compared: conflicts of one path that were not next to each other would
    // open that path twice.
    const bool same_path = i > 0 && conflicts[i - 1].path == conflict.path;
    if (same_path) {
      out.push_back(',');
    } else {
      // Closes the group list and the path array of the path before; the first path has nothing to
      // close.
      if (i > 0) out += "]],\n";
      out.push_back('[');
      append_script_json_string(out, conflict.path);
      out += ",[";
    }
    out.push_back('[');
    append_script_json_string(out, conflict.route);
    out += ",[";
    for (std::size_t k = 0; k < conflict.mods.size(); ++k) {
      const ReportConflictMod& mod = conflict.mods[k];
      if (k > 0) out.push_back(',');
      out.push_back('[');
      // A number means a place in load order and a string means a name; modName in the page's
      // script tells them apart by their type.
      if (const auto place = mod_places.find(mod.mod); place != mod_places.end()) {
        out += std::to_string(place->second);
      } else {
        append_script_json_string(out, mod.mod);
      }
      out.push_back(',');
      // Whatever is neither an addition nor a deletion goes out as 1. The digits index KINDS and
      // KIND_CLASS in the script.
      out.push_back(mod.kind == kChangeAdd ? '0' : mod.kind == kChangeDelete ? '2' : '1');
      out.push_back(',');
      append_script_json_string(out, mod.value);
      out.push_back(',');
      // The group's own route is sent as an empty string, which the script takes as a sign to show
      // no separate route for this change.
      append_script_json_string(
          out, mod.route == conflict.route ? std::string_view() : std::string_view(mod.route));
      out += mod.selected ? ",1]" : ",0]";
    }
    out += "],";
    // The winner goes out by name and not by place, because it can be the original, which has no
    // place in load order. The script marks the winning line by comparing names.
    append_script_json_string(out, conflict.winner);
    out.push_back(',');
    append_script_json_string(out, conflict.winner_value);
    out.push_back(']');
  }
  // The last path is closed here, since no later one does it. Without conflicts nothing was
  // opened, and the result is a plain [].
  if (!conflicts.empty()) out += "]]";
  out.push_back(']');
}

}  // namespace zavrin::cli
