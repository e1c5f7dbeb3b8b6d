// The conflict groups of the last analysis as the merge would settle them
// now: every record of the group with its mod, kind and value, and the
// winner, the value the merge with the current selections and deletion
// setting writes at the group's route, with the mod that put it there.
//
// The winner comes from merging the path in memory exactly as the merge
// run does (the same bases, allowed and protected keys), so it follows
// every selection and also what the records alone cannot tell, such as a
// later mod whose value matches the original once an earlier change is
// left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "runs/conflict_table.h"
#include "runs/registry.h"

namespace zavrin {

// The winner's name when no mod writes at the route: the original stands.
inline constexpr std::string_view kOriginalWinner = "원본";

struct ConflictChangeView {
  std::uint32_t mod = 0;  // place in load order
  std::string mod_name;
  std::string type;   // ADD, CHANGE or DELETE
  std::string route;  // the record's own route
  Value value;        // the mod's value; null for a deletion
  bool selected = true;
  bool file_takes_part = true;  // the record's file row is switched on
};

struct ConflictView {
  std::string rel;
  std::string route;  // the group's topmost route
  std::vector<ConflictChangeView> changes;
  std::string winner;            // a mod name, or kOriginalWinner
  bool original_stands = false;  // no mod writes there (also for a mod named like kOriginalWinner)
  // Whether the merged file holds anything at the route (false: deleted,
  // or never there); then winner_value is its value.
  bool winner_present = false;
  Value winner_value;
};

// The conflicts of the registry's analysis, found on the first call after
// it and kept in the registry. UI thread (or the command) only, outside a
// run.
const ConflictTable& registry_conflicts(const Registry& registry);

// Every group of `path`, in its order.
std::vector<ConflictView> path_conflict_views(const Registry& registry, const PathConflicts& path,
                                              bool apply_deletions);

// The groups at `places`, in that order.
std::vector<ConflictView> conflict_views(const Registry& registry, const std::vector<GroupPlace>& places,
                                         bool apply_deletions);

}  // namespace zavrin
