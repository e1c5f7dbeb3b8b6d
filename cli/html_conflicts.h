// The conflicts of an analysis as the HTML report shows them: per path and
// route, every mod that changes it (in load order) with the kind and the
// value it puts there, and the winner, the mod whose value the merge with
// the current selections writes there ("원본" when the original's stands).
//
// The report takes them in this plain form, so that whatever finds them
// only has to fill these rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zavrin::cli {

inline constexpr std::string_view kOriginalWinner = "원본";

struct ReportConflictMod {
  std::string mod;
  std::string kind;   // "ADD", "CHANGE" or "DELETE"
  std::string value;  // in the quoted form; empty for a deletion
};

struct ReportConflict {
  std::string path;   // the standard relative path
  std::string route;  // as the change keys spell it
  std::vector<ReportConflictMod> mods;
  std::string winner;        // a mod's name or kOriginalWinner
  std::string winner_value;  // in the quoted form
};

// The conflicts as the report's data block holds them: a JSON array of
// [path, route, [[mod, kind, value], ...], winner, winner's value].
void append_conflicts_data(std::string& out, const std::vector<ReportConflict>& conflicts);

}  // namespace zavrin::cli
