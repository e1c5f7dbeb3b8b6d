// Where a path really is, independent of how it is spelled: the identities
// of the folders from the root down to it, as the system finds them with
// every link followed. Links, bind mounts, "..", other spellings (and, on
// Windows, junctions, subst drives, letter case and UNC aliases) all lead
// to the same chain, so "is this folder inside that one" can be answered
// for places that must never be written into.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "io/file_identity.h"

namespace zavrin::io {

struct RealPlace {
  // The real ancestors, the root first, down to the deepest part of the
  // path that exists (the path itself when it exists).
  std::vector<FileIdentity> chain;
  // The names below the last of `chain` that are not there (yet), top
  // down: a folder the merge will create, a mod listed but not installed.
  std::vector<std::string> missing;

  // False when not even the root could be examined.
  bool known() const { return !chain.empty(); }
};

// The real place of `path`; a relative path is taken from the working
// directory. A part that cannot be examined (no right to search a folder
// above it) counts as not there, with its name kept.
RealPlace real_place(const std::filesystem::path& path);

// True when `inner` is `outer` itself or lies anywhere below it. Places not
// known are never within anything.
bool lies_within(const RealPlace& inner, const RealPlace& outer);

// True when both name one place.
inline bool same_place(const RealPlace& a, const RealPlace& b) {
  return lies_within(a, b) && lies_within(b, a);
}

}  // namespace zavrin::io
