// The starting document of a path, shared by the analysis (the cumulative
// base of a path's first encounter) and the merge (the merge base).
#pragma once

#include <string>

#include "engine/value.h"

namespace zavrin {

// The loaded document as a base: a missing or unreadable document (null)
// and every empty scalar (false, any zero including -0.0, "") become an
// empty object, and so does an empty object. An empty array stays an empty
// array, so that the array items every mod adds to an original "[]" are
// merged into an array and not lost.
Value base_document(Value loaded);

// The original of `rel` below `origin_dir`: the folder joined with the path
// in the platform's separator form; empty when there is no original folder.
std::string original_path(const std::string& origin_dir, const std::string& rel);

// True when the original of `rel` is missing: no original folder, or
// nothing at its path (a dangling link counts as nothing), or something
// that is neither a file nor a folder (a pipe, a socket, a device). A
// folder where the file should be is an original that exists but cannot be
// read.
bool original_missing(const std::string& origin_dir, const std::string& rel);

}  // namespace zavrin
