// The deep diff-merge: finds every difference between a base document and a
// mod's document, records it as ADD / CHANGE / DELETE under a route, and
// folds the mod into the base in the same walk.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/change_log_entry.h"
#include "engine/history_map.h"
#include "engine/route_shape.h"
#include "engine/value.h"

namespace zavrin {

// Localisation members: never compared or merged, at any depth.
inline constexpr std::array<std::string_view, 7> EXCLUDED_KEYS = {"zhCN", "esES", "plPL", "jaJP",
                                                                  "itIT", "zhTW", "ruRU"};

// Every localisation code is two lower-case and two upper-case letters;
// nearly every other key fails that test at once. (Inline: it is asked for
// every member the diff walks.)
inline bool is_excluded_key(std::string_view key) {
  if (key.size() != 4 || key[2] < 'A' || key[2] > 'Z') return false;
  for (std::string_view excluded : EXCLUDED_KEYS)
    if (key == excluded) return true;
  return false;
}

using ChangeKeySet = std::unordered_set<std::string>;

struct DiffOptions {
  std::vector<ChangeLogEntry>* logs = nullptr;  // when set, every applied change is logged
  // When set with `logs`: the segments of each logged route, one shape per
  // entry in log order (segments of a route handed in are not known: the
  // shapes start below it).
  RouteShapes* route_shapes = nullptr;
  HistoryMap* history_map = nullptr;  // read for labels, written for ADD / CHANGE
  std::string current_mod;
  bool apply_delete = false;
  // With apply_delete false: deletions are still looked for, logged (old
  // value: a copy of what the base holds) and flagged in has_deletion, but
  // the members and items stay in the base. No effect when apply_delete is
  // true.
  //
  // The analysis needs each mod's deletions reported while its cumulative
  // base keeps them. Diffing a copy of the base with deletions applied and
  // then the base itself without gives exactly what one walk with this flag
  // gives: the two calls apply the same additions and changes in the same
  // order and write the same history; a level removes its deletions only
  // after its own loops, so they never reach another comparison; and what a
  // deletion logs is absent from the mod, so neither call changed it. The
  // one walk saves a copy, a walk and a free of the base per file.
  bool record_unapplied_deletions = false;
  const ChangeKeySet* allowed_keys = nullptr;    // when set, only these changes apply
  const ChangeKeySet* protected_keys = nullptr;  // when set, these DELETEs never apply
};

struct DiffResult {
  bool has_deletion = false;
  bool has_change = false;
};

// Compares `mod` against `base` and merges it into `base` in place. `mod` is
// only read; everything stored into `base` or the log is a deep copy.
DiffResult deep_diff_merge(Value& base, const Value& mod, const DiffOptions& options,
                           std::string_view route = {});

}  // namespace zavrin
