/*
 * Groups change records of different mods whose routes coincide or nest, and answers queries on
 * the result. ConflictFinder::add takes one entry's routes at a time, turns each into a node of
 * its path's route index and stores a mark for it. finish then runs find_groups on the paths that
 * more than one mod touches, moves those with groups into a ConflictTable and empties the finder.
 * Entries have to be added in load order, because marks keep the order of the add calls.
 */
#include "runs/conflict_table.h"

#include <algorithm>

#include "engine/unicode_text.h"

namespace zavrin {
namespace {

constexpr std::uint32_t kNoMod = 0xFFFFFFFFu;

// The mods met at or below one node: none, one, or several.
struct ModSummary {
  std::uint32_t mod = kNoMod;
  bool several = false;

  // The first mod is kept and `several` is not reset: adding 2, 2 and 5 leaves mod 2 with several
  // true.
  void add(std::uint32_t other) {
    if (mod == kNoMod)
      mod = other;
    else if (mod != other)
      several = true;
  }
  void add(const ModSummary& other) {
    if (other.several) several = true;
    // Without this check an empty summary would pass kNoMod on as if it were a second mod and set
    // several.
    if (other.mod != kNoMod) add(other.mod);
  }
};

}  // namespace

// ---- The table -------------------------------------------------------------

const PathConflicts* ConflictTable::find(std::string_view rel) const {
  const std::string folded = unicode::fold_case(rel);
  for (const PathConflicts& path : paths_)
    if (path.folded == folded) return &path;
  return nullptr;
}

std::size_t ConflictTable::group_count() const {
  std::size_t count = 0;
  for (const PathConflicts& path : paths_) count += path.groups.size();
  return count;
}

std::vector<ConflictTable::ModCount> ConflictTable::conflicting_mods(std::uint32_t mod) const {
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (const PathConflicts& path : paths_) {
    for (const ConflictGroup& group : path.groups) {
      for (const auto& [first, second] : group.mod_pairs) {
        // A pair holds two different mods and occurs once in a group, so a group adds at most one
        // to each other mod's count.
        if (first == mod) ++counts[second];
        if (second == mod) ++counts[first];
      }
    }
  }
  std::vector<ModCount> mods;
  for (const auto& [other, groups] : counts) mods.push_back({other, groups});
  std::sort(mods.begin(), mods.end(), [](const ModCount& a, const ModCount& b) { return a.mod < b.mod; });
  return mods;
}

std::vector<GroupPlace> ConflictTable::shared_groups(std::uint32_t a, std::uint32_t b) const {
  // Pairs are stored with the smaller place first, so asking for (5, 2) searches for (2, 5).
  const std::pair<std::uint32_t, std::uint32_t> pair = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  std::vector<GroupPlace> places;
  for (std::size_t p = 0; p < paths_.size(); ++p) {
    const std::vector<ConflictGroup>& groups = paths_[p].groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (std::find(groups[g].mod_pairs.begin(), groups[g].mod_pairs.end(), pair) !=
          groups[g].mod_pairs.end())
        places.push_back({p, g});
    }
  }
  return places;
}

// ---- Finding ---------------------------------------------------------------

void ConflictFinder::add(const Spelling& spelling, std::uint32_t mod, std::uint32_t entry,
                         const std::vector<std::string_view>& routes, const RouteShapes& shapes) {
  // An entry without records is not indexed, so it does not decide the path's spellings either.
  if (routes.empty()) return;
  // The size before the append is the position the new PathRecords gets; for a known path emplace
  // changes nothing and slot leads to the existing one.
  auto [slot, inserted] = index_.emplace(spelling.folded, paths_.size());
  if (inserted) {
    PathRecords& made = paths_.emplace_back();
    made.spelling = spelling;
    made.first_mod = mod;
  }
  PathRecords& path = paths_[slot->second];
  if (path.first_mod != mod) path.several_mods = true;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const std::uint32_t node = path.routes.insert(shapes, i, routes[i]);
    path.marks.push_back({node, mod, entry, static_cast<std::uint32_t>(i)});
  }
}

ConflictTable ConflictFinder::finish() {
  ConflictTable table;
  for (PathRecords& path : paths_) {
    // Records of one mod alone never conflict.
    if (!path.several_mods) continue;
    PathConflicts found;
    find_groups(path, found);
    if (found.groups.empty()) continue;
    found.rel = std::move(path.spelling.rel);
    found.original_rel = std::move(path.spelling.original_rel);
    found.folded = std::move(path.spelling.folded);
    found.routes = std::move(path.routes);
    table.paths_.push_back(std::move(found));
  }
  paths_.clear();
  index_.clear();
  return table;
}

// Every node's parent was made before it, so one pass from the last node
// to the first sums up each subtree, and one pass forward carries what lies
// above.
void ConflictFinder::find_groups(PathRecords& path, PathConflicts& into) {
  const RouteIndex& routes = path.routes;
  const std::size_t count = routes.size();
  std::vector<ModSummary> below(count);  // at the node or below it
  std::vector<bool> marked(count, false);
  for (const ConflictMark& mark : path.marks) {
    below[mark.node].add(mark.mod);
    marked[mark.node] = true;
  }
  for (std::size_t id = count - 1; id > RouteIndex::kRoot; --id)
    below[routes.parent(static_cast<std::uint32_t>(id))].add(below[id]);

  // The topmost marked node at or above each node, and the group it starts.
  std::vector<std::uint32_t> top(count, RouteIndex::kNone);
  std::vector<std::uint32_t> group_of(count, RouteIndex::kNone);
  for (std::uint32_t id = 1; id < count; ++id) {
    const std::uint32_t above = top[routes.parent(id)];
    top[id] = above != RouteIndex::kNone ? above : (marked[id] ? id : RouteIndex::kNone);
    // Nodes below a marked one inherit its top, so only topmost marked nodes can start a group.
    // With mod 0 at a route and mod 1 inside it, the outer node starts one; with mod 0 at both,
    // several stays false and there is none.
    if (top[id] == id && below[id].several) {
      group_of[id] = static_cast<std::uint32_t>(into.groups.size());
      into.groups.emplace_back().node = id;
    }
  }
  for (const ConflictMark& mark : path.marks) {
    const std::uint32_t root = top[mark.node];
    if (group_of[root] != RouteIndex::kNone) into.groups[group_of[root]].marks.push_back(mark);
  }

  // Pairs: each record against the mods of the records on its way up to the
  // group's route, its own route included (equal routes). The records of
  // each node are chained through `next` from `first`.
  std::vector<std::uint32_t> first(count, RouteIndex::kNone);
  std::vector<std::uint32_t> next(path.marks.size(), RouteIndex::kNone);
  // Going backwards and prepending leaves each chain in ascending order: for marks 0 and 3 on one
  // node, first becomes 3, then 0 with next[0] = 3.
  for (std::uint32_t m = static_cast<std::uint32_t>(path.marks.size()); m-- > 0;) {
    next[m] = first[path.marks[m].node];
    first[path.marks[m].node] = m;
  }
  for (ConflictGroup& group : into.groups) {
    for (const ConflictMark& mark : group.marks) {
      // Looking upwards is enough, since of two nested records the inner one finds the outer.
      // Siblings are not paired: with mod 0 at the group's route and mods 1 and 2 on separate
      // routes below it, the pairs are (0, 1) and (0, 2), not (1, 2).
      for (std::uint32_t at = mark.node;; at = routes.parent(at)) {
        for (std::uint32_t m = first[at]; m != RouteIndex::kNone; m = next[m]) {
          const std::uint32_t other = path.marks[m].mod;
          if (other != mark.mod)
            group.mod_pairs.emplace_back(std::min(other, mark.mod), std::max(other, mark.mod));
        }
        if (at == group.node) break;
      }
    }
    // Equal routes yield the same pair from both sides. unique drops only neighbours, hence the
    // sort, and conflicting_mods relies on the result to count a group once.
    std::sort(group.mod_pairs.begin(), group.mod_pairs.end());
    group.mod_pairs.erase(std::unique(group.mod_pairs.begin(), group.mod_pairs.end()), group.mod_pairs.end());
  }
}

}  // namespace zavrin
