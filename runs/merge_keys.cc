/*
 * Reads the selections in the registry's entries into sets of change keys that bound a merge, and
 * settles how each path is spelled. Paths are matched through unicode::fold_case, so a lookup in
 * either map must fold its path the same way. The sets are built from the selections at the time
 * of the call and do not follow later ones.
 */
#include "runs/merge_keys.h"

#include "engine/unicode_text.h"
#include "runs/original_lookup.h"

namespace zavrin {
namespace {

void add_unselected_deletions(const FileEntry& entry, ChangeKeySet& keys) {
  for (const ChangeRecord& change : entry.changes) {
    if (change.type() == kChangeDelete && !change.selected) keys.insert(change.change_key());
  }
}

}  // namespace

std::unordered_map<std::string, ChangeKeySet> build_protected_keys(const FileRegistry& file_registry) {
  std::unordered_map<std::string, ChangeKeySet> protected_keys;
  // Indexing creates a set even where nothing is protected, so each registry path has a key, and
  // entries sharing a folded path fill one set.
  for (const FileRegistry::Item& item : file_registry)
    add_unselected_deletions(item.entry, protected_keys[unicode::fold_case(item.entry.rel)]);
  return protected_keys;
}

ChangeKeySet protected_keys_of(const FileRegistry& file_registry, std::string_view rel) {
  const std::string folded = unicode::fold_case(rel);
  ChangeKeySet keys;
  for (const FileRegistry::Item& item : file_registry)
    if (unicode::fold_case(item.entry.rel) == folded) add_unselected_deletions(item.entry, keys);
  return keys;
}

std::optional<ChangeKeySet> allowed_keys_of(const FileEntry& entry) {
  // No value means no limit, whereas an empty set permits nothing.
  if (entry.changes.empty() && entry.checked_state == kStateAll) return std::nullopt;
  ChangeKeySet keys;
  for (const ChangeRecord& change : entry.changes) {
    if (change.selected) keys.insert(change.change_key());
  }
  return keys;
}

std::unordered_map<std::string, PathSpelling> path_spellings(const Registry& registry) {
  std::unordered_map<std::string, PathSpelling> spellings;
  OriginalLookup originals(registry.origin_dir);
  for (const FileRegistry::Item& item : registry.file_registry) {
    // Later entries of the path keep the first one's slot and skip the lookup.
    auto [slot, inserted] = spellings.try_emplace(unicode::fold_case(item.entry.rel));
    if (!inserted) continue;
    const OriginalCopy original = originals.find(item.entry.rel);
    slot->second.original_rel = original.rel;
    slot->second.rel = original.found() ? original.rel : item.entry.rel;
  }
  return spellings;
}

}  // namespace zavrin
