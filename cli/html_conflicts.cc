#include "cli/html_conflicts.h"

#include "cli/html_text.h"

namespace zavrin::cli {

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
      out.push_back(']');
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
