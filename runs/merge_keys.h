// Which changes a merge may make in a path: one place for the rules, so that
// the merge run and the conflict winners it is shown by never drift apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/diff_merge.h"
#include "runs/registry.h"

namespace zavrin {

// For every path (folded: spellings that differ only in letter case are one
// path): the DELETE change keys left unselected in any mod's entry,
// taking part or not. No mod deletes such a member or item from that path.
std::unordered_map<std::string, ChangeKeySet> build_protected_keys(const FileRegistry& file_registry);

// The same keys for one path only.
ChangeKeySet protected_keys_of(const FileRegistry& file_registry, std::string_view rel);

// The spellings of a path in the merge: `rel` is written, the original's
// on disk when there is one, else the first entry's; `original_rel` is the
// original's (empty without one).
struct PathSpelling {
  std::string rel;
  std::string original_rel;
};

// Every path's spellings, keyed by the folded path (unicode::fold_case),
// decided by its first entry in the registry whether it takes part or not,
// as the analysis decided on its first encounter: a change of selections
// never renames a merged file. Looks into the original folder.
std::unordered_map<std::string, PathSpelling> path_spellings(const Registry& registry);

// The changes an entry may apply: all of them for a whole file taken as it
// is (no change records, state ALL), otherwise exactly the selected keys.
std::optional<ChangeKeySet> allowed_keys_of(const FileEntry& entry);

}  // namespace zavrin
