#include "runs/conflict_view.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/engine.h"
#include "engine/identifier.h"
#include "engine/unicode_text.h"
#include "runs/base_document.h"
#include "runs/merge_keys.h"

namespace zavrin {
namespace {

constexpr std::uint64_t kNoWrite = 0;

const FileEntry& entry_at(const Registry& registry, std::uint32_t place) {
  return (registry.file_registry.begin() + static_cast<std::ptrdiff_t>(place))->entry;
}

// The last write the merge made at one node (exactly there) or somewhere
// below it that the route index does not hold.
struct LastWrite {
  std::uint64_t sequence = kNoWrite;
  std::string_view mod;

  void take(std::uint64_t at, std::string_view by) {
    if (at > sequence) *this = {at, by};
  }
  void take(const LastWrite& other) {
    if (other.sequence > sequence) *this = other;
  }
};

// One path merged in memory with the merge run's rules, remembering the
// last write at every node of the path's route index.
class PathMerge {
 public:
  PathMerge(const Registry& registry, const PathConflicts& path, bool apply_deletions)
      : registry_(registry), path_(path), exact_(path.routes.size()), below_(path.routes.size()) {
    merge(apply_deletions);
    gather_subtrees();
  }

  ConflictView view(const ConflictGroup& group) const {
    ConflictView view;
    view.rel = path_.rel;
    view.route = path_.routes.route_text(group.node);
    for (const ConflictMark& mark : group.marks) {
      const FileEntry& entry = entry_at(registry_, mark.entry);
      const ChangeRecord& change = entry.changes[mark.change];
      ConflictChangeView shown;
      shown.mod = mark.mod;
      shown.mod_name = entry.mod;
      shown.type = std::string(change.type());
      shown.route = change.route();
      shown.value = change.new_val.clone();
      shown.selected = change.selected;
      shown.file_takes_part = takes_part(entry.checked_state);
      view.changes.push_back(std::move(shown));
    }
    const LastWrite last = last_write(group.node);
    view.original_stands = last.sequence == kNoWrite;
    view.winner = view.original_stands ? std::string(kOriginalWinner) : std::string(last.mod);
    if (const Value* value = value_at(group.node)) {
      view.winner_present = true;
      view.winner_value = value->clone();
    }
    return view;
  }

 private:
  void merge(bool apply_deletions) {
    // The DELETEs left unselected in any of the path's entries: no mod
    // deletes there.
    const ChangeKeySet protected_keys = protected_keys_of(registry_.file_registry, path_.rel);
    const std::string& original = path_.original_rel;
    if (!original.empty() && !original_missing(registry_.origin_dir, original)) {
      LoadResult loaded = ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, original));
      if (!loaded.ok()) return;  // the merge writes nothing of this path
      document_ = base_document(std::move(loaded.document));
    }
    std::uint64_t sequence = kNoWrite;
    for (const FileRegistry::Item& item : registry_.file_registry) {
      const FileEntry& entry = item.entry;
      if (!takes_part(entry.checked_state) || unicode::fold_case(entry.rel) != path_.folded) continue;
      LoadResult mod = ZavrinAnalyzerEngine::safe_load_json(entry.path);
      if (!mod.ok() || mod.document.is_null()) continue;
      if (!document_) document_ = mod.document.is_array() ? Value::array() : Value::object();

      const std::optional<ChangeKeySet> allowed = allowed_keys_of(entry);
      std::vector<ChangeLogEntry> log;
      RouteShapes shapes;
      DiffOptions options;
      options.logs = &log;
      options.route_shapes = &shapes;
      options.apply_delete = apply_deletions;
      options.allowed_keys = allowed ? &*allowed : nullptr;
      options.protected_keys = &protected_keys;
      ZavrinAnalyzerEngine::deep_diff_merge(*document_, mod.document, options);
      // Unapplied deletions are logged only when asked for, so every entry
      // here is a write.
      for (std::size_t i = 0; i < log.size(); ++i) {
        const RouteIndex::Place place = path_.routes.find(shapes, i, log[i].route());
        (place.exact ? exact_ : below_)[place.node].take(++sequence, entry.mod);
      }
    }
  }

  // The last of the writes at the node, above it (which replace it whole)
  // and below it.
  LastWrite last_write(std::uint32_t node) const {
    LastWrite last = subtree_[node];
    for (std::uint32_t at = path_.routes.parent(node); at != RouteIndex::kNone; at = path_.routes.parent(at))
      last.take(exact_[at]);
    return last;
  }

  // Every node's last write at it or anywhere below; parents come before
  // their children, so one backward pass gathers them.
  void gather_subtrees() {
    subtree_.resize(path_.routes.size());
    for (std::size_t id = subtree_.size(); id-- > 0;) {
      subtree_[id].take(exact_[id]);
      subtree_[id].take(below_[id]);
      if (id != RouteIndex::kRoot)
        subtree_[path_.routes.parent(static_cast<std::uint32_t>(id))].take(subtree_[id]);
    }
  }

  // The merged document's value at a node's route: members by key, items
  // by identifier (the first with it) or by ordinal among the unidentified.
  const Value* value_at(std::uint32_t node) const {
    if (!document_) return nullptr;
    const Value* at = &*document_;
    std::size_t route_length = 0;  // of the route above the segment
    for (std::uint32_t id : path_.routes.way_down(node)) {
      const std::string_view text = path_.routes.segment(id);
      const bool separated = route_length != 0;
      route_length += text.size();
      if (!path_.routes.is_item(id)) {
        if (!at->is_object()) return nullptr;
        at = at->as_object().find(separated ? text.substr(1) : text);
      } else {
        if (!at->is_array()) return nullptr;
        at = item_at(at->as_array(), text);
      }
      if (at == nullptr) return nullptr;
    }
    return at;
  }

  // The items of one merged array by identifier (the first with each) and
  // in the order of the unidentified, made when the array is first asked.
  struct ItemIndex {
    std::unordered_map<std::string, const Value*> identified;
    std::vector<const Value*> unidentified;
  };

  const Value* item_at(const Array& items, std::string_view segment) const {
    constexpr std::string_view kIdentified = "[ID:";
    constexpr std::string_view kOrdinal = "[Index:";
    auto [slot, made] = item_indexes_.try_emplace(&items);
    ItemIndex& index = slot->second;
    if (made) {
      std::string identifier;
      for (const Value& item : items) {
        identifier.clear();
        if (append_identifier(item, identifier))
          index.identified.try_emplace(identifier, &item);
        else
          index.unidentified.push_back(&item);
      }
    }
    if (segment.substr(0, kIdentified.size()) == kIdentified) {
      auto found = index.identified.find(
          std::string(segment.substr(kIdentified.size(), segment.size() - kIdentified.size() - 1)));
      return found == index.identified.end() ? nullptr : found->second;
    }
    std::size_t ordinal = 0;
    for (char c : segment.substr(kOrdinal.size(), segment.size() - kOrdinal.size() - 1))
      ordinal = ordinal * 10 + static_cast<std::size_t>(c - '0');
    return ordinal < index.unidentified.size() ? index.unidentified[ordinal] : nullptr;
  }

  const Registry& registry_;
  const PathConflicts& path_;
  std::optional<Value> document_;
  std::vector<LastWrite> exact_;
  std::vector<LastWrite> below_;
  std::vector<LastWrite> subtree_;
  // The merged document no longer changes once views are asked for.
  mutable std::unordered_map<const Array*, ItemIndex> item_indexes_;
};

}  // namespace

const ConflictTable& registry_conflicts(const Registry& registry) {
  if (registry.conflicts) return *registry.conflicts;
  std::unordered_map<std::string_view, std::uint32_t> mods;
  for (std::size_t i = 0; i < registry.tree_data.size(); ++i)
    mods.emplace(registry.tree_data[i].mod_name, static_cast<std::uint32_t>(i));
  const std::unordered_map<std::string, PathSpelling> spellings = path_spellings(registry);
  ConflictFinder finder;
  ConflictFinder::Spelling spelling;
  std::vector<std::string_view> routes;
  std::uint32_t place = 0;
  for (const FileRegistry::Item& item : registry.file_registry) {
    const std::vector<ChangeRecord>& changes = item.entry.changes;
    auto mod = mods.find(item.entry.mod);
    if (place < registry.change_shapes.size() && registry.change_shapes[place].size() == changes.size() &&
        mod != mods.end()) {
      routes.clear();
      for (const ChangeRecord& change : changes) routes.push_back(change.route());
      spelling.folded = unicode::fold_case(item.entry.rel);
      const PathSpelling& spelt = spellings.at(spelling.folded);
      spelling.rel = spelt.rel;
      spelling.original_rel = spelt.original_rel;
      finder.add(spelling, mod->second, place, routes, registry.change_shapes[place]);
    }
    ++place;
  }
  registry.conflicts = std::make_shared<const ConflictTable>(finder.finish());
  return *registry.conflicts;
}

std::vector<ConflictView> path_conflict_views(const Registry& registry, const PathConflicts& path,
                                              bool apply_deletions) {
  const PathMerge merged(registry, path, apply_deletions);
  std::vector<ConflictView> views;
  views.reserve(path.groups.size());
  for (const ConflictGroup& group : path.groups) views.push_back(merged.view(group));
  return views;
}

std::vector<ConflictView> conflict_views(const Registry& registry, const std::vector<GroupPlace>& places,
                                         bool apply_deletions) {
  std::map<std::size_t, PathMerge> merged;
  std::vector<ConflictView> views;
  const std::vector<PathConflicts>& paths = registry_conflicts(registry).paths();
  for (const GroupPlace& place : places) {
    auto found = merged.find(place.path);
    if (found == merged.end())
      found = merged
                  .emplace(std::piecewise_construct, std::forward_as_tuple(place.path),
                           std::forward_as_tuple(registry, paths[place.path], apply_deletions))
                  .first;
    views.push_back(found->second.view(paths[place.path].groups[place.group]));
  }
  return views;
}

}  // namespace zavrin
