// The conflicts of an analysis as the HTML report shows them: per path and
// route, every mod that changes it (in load order) with the kind and the
// value it puts there, and the winner, the mod whose value the merge with
// the current selections writes there ("원본" when the original's stands).
//
// The report takes them in this plain form, filled from the conflict table
// of the analysis by report_conflicts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"

namespace zavrin::cli {

struct ReportConflictMod {
  std::string mod;
  std::string kind;      // "ADD", "CHANGE" or "DELETE"
  std::string value;     // in the quoted form; empty for a deletion
  std::string route;     // the change's own route: the group's or one inside it
  bool selected = true;  // the change and its file are switched on
};

struct ReportConflict {
  std::string path;   // the standard relative path
  std::string route;  // as the change keys spell it
  std::vector<ReportConflictMod> mods;
  std::string winner;        // a mod's name or "원본"
  std::string winner_value;  // in the quoted form; kNothingThere when the merge writes nothing there
};

inline constexpr std::string_view kNothingThere = "(없음)";

// Every conflict of the last analysis, as the merge with the current
// selections would settle it: paths in the order the analysis met them.
std::vector<ReportConflict> report_conflicts(const Registry& registry, bool apply_deletions);

// The conflicts as the report's data block holds them, a JSON array with
// per path [path, groups]: the conflicts of one path follow each other. A
// group is [route, changes, winner, winner's value]; a change [mod, kind
// (0 ADD, 1 CHANGE, 2 DELETE), value, its route or "" when it is the
// group's, selected (0 or 1)], the mod as its place in `mod_names` (load
// order) or, for a name not there, the name.
void append_conflicts_data(std::string& out, const std::vector<ReportConflict>& conflicts,
                           const std::vector<std::string>& mod_names);

}  // namespace zavrin::cli
