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

// The changes an entry may apply: all of them for a whole file taken as it
// is (no change records, state ALL), otherwise exactly the selected keys.
std::optional<ChangeKeySet> allowed_keys_of(const FileEntry& entry);

}  // namespace zavrin
