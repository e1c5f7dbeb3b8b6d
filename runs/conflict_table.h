// Which change records of different mods meet on one route of one path:
// the same route, or one route inside the other (a mod that replaces a
// whole record against another that changes one member of it). Found from
// the records and the route segments the analysis kept, through a route
// index per path, so the cost grows with the number of records and never
// with pairs of them.
//
// A conflict group is a route with records of at least two mods at it or
// below it, taken at the topmost route that holds a record; it lists every
// record at or below that route. What the merge makes of it depends on the
// selections of the moment and is worked out on demand (conflict_view.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/diff_merge.h"
#include "runs/route_index.h"

namespace zavrin {

// One change record in the index.
struct ConflictMark {
  std::uint32_t node = 0;    // its route in the path's RouteIndex
  std::uint32_t mod = 0;     // the mod's place in load order (Registry::tree_data)
  std::uint32_t entry = 0;   // the file entry's place in Registry::file_registry
  std::uint32_t change = 0;  // the record's place in the entry's changes
};

struct ConflictGroup {
  std::uint32_t node = 0;           // the topmost route of the group
  std::vector<ConflictMark> marks;  // every record at or below it: mods in load order, records in log order
  // The mods (load-order places, first < second) of which some record of
  // the one is at, above or below some record of the other.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> mod_pairs;
};

struct PathConflicts {
  // Spellings that differ only in letter case are one path, as in the merge:
  // `rel` is the spelling the merge writes (the original's on disk, else
  // the first entry's), `original_rel` the original's (empty without one).
  std::string rel;
  std::string original_rel;
  std::string folded;  // unicode::fold_case of either
  RouteIndex routes;
  std::vector<ConflictGroup> groups;  // in the order their routes were first met
};

// Where one group lies in the table.
struct GroupPlace {
  std::size_t path = 0;
  std::size_t group = 0;
};

class ConflictTable {
 public:
  // Only paths with at least one group, in the order the analysis met them.
  const std::vector<PathConflicts>& paths() const { return paths_; }
  // The path spelt `rel` in any letter case.
  const PathConflicts* find(std::string_view rel) const;
  std::size_t group_count() const;
  bool empty() const { return paths_.empty(); }
  void clear() { paths_.clear(); }

  // The other mods that share at least one group with `mod` as a pair, in
  // load order, each with the number of groups.
  struct ModCount {
    std::uint32_t mod = 0;
    std::size_t groups = 0;
  };
  std::vector<ModCount> conflicting_mods(std::uint32_t mod) const;

  // The groups in which `a` and `b` form a pair.
  std::vector<GroupPlace> shared_groups(std::uint32_t a, std::uint32_t b) const;

 private:
  friend class ConflictFinder;
  std::vector<PathConflicts> paths_;
};

// Collects the records of an analysis, entry by entry, and makes the table.
class ConflictFinder {
 public:
  // The routes of one entry's records, in record order, with the shapes
  // the walk left for them. `spelling` names the entry's path; the first
  // entry of a path decides its spellings.
  struct Spelling {
    std::string folded;
    std::string rel;
    std::string original_rel;
  };
  void add(const Spelling& spelling, std::uint32_t mod, std::uint32_t entry,
           const std::vector<std::string_view>& routes, const RouteShapes& shapes);

  ConflictTable finish();

 private:
  struct PathRecords {
    Spelling spelling;
    RouteIndex routes;
    std::vector<ConflictMark> marks;
    std::uint32_t first_mod = 0;
    bool several_mods = false;
  };
  static void find_groups(PathRecords& path, PathConflicts& into);

  std::vector<PathRecords> paths_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace zavrin
