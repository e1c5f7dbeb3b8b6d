#include "cli/html_conflicts.h"

#include "cli/html_text.h"
#include "engine/text_form.h"
#include "runs/conflict_view.h"

namespace zavrin::cli {

std::vector<ReportConflict> report_conflicts(const Registry& registry, bool apply_deletions) {
  std::vector<ReportConflict> conflicts;
  for (const PathConflicts& path : registry.conflicts.paths()) {
    for (const ConflictView& view : path_conflict_views(registry, path, apply_deletions)) {
      ReportConflict& conflict = conflicts.emplace_back();
      conflict.path = view.rel;
      conflict.route = view.route;
      for (const ConflictChangeView& change : view.changes) {
        conflict.mods.push_back({change.mod_name, change.type,
                                 change.type == kChangeDelete ? std::string() : quoted_text(change.value),
                                 change.route, change.selected && change.file_takes_part});
      }
      conflict.winner = view.winner;
      conflict.winner_value =
          view.winner_present ? quoted_text(view.winner_value) : std::string(kNothingThere);
    }
  }
  return conflicts;
}

void append_conflicts_data(std::string& out, const std::vector<ReportConflict>& conflicts) {
  out.push_back('[');
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    const ReportConflict& conflict = conflicts[i];
    if (i > 0) out.push_back(',');
    out.push_back('[');
    append_script_json_string(out, conflict.path);
    out.push_back(',');
    append_script_json_string(out, conflict.route);
    out += ",[";
    for (std::size_t k = 0; k < conflict.mods.size(); ++k) {
      if (k > 0) out.push_back(',');
      out.push_back('[');
      append_script_json_string(out, conflict.mods[k].mod);
      out.push_back(',');
      append_script_json_string(out, conflict.mods[k].kind);
      out.push_back(',');
      append_script_json_string(out, conflict.mods[k].value);
      out.push_back(',');
      append_script_json_string(out, conflict.mods[k].route);
      out += conflict.mods[k].selected ? ",1]" : ",0]";
    }
    out += "],";
    append_script_json_string(out, conflict.winner);
    out.push_back(',');
    append_script_json_string(out, conflict.winner_value);
    out.push_back(']');
  }
  out.push_back(']');
}

}  // namespace zavrin::cli
