// The two ways load_lenient_bytes reads a data file, for tests that hold
// them to each other. Both take the bytes after the byte-order mark has been
// dropped; by_passes needs them checked for UTF-8 as well, while in_one_scan
// checks them on its way and gives up on invalid UTF-8.
//
//  - by_passes: the definition. Line ends unified, the comment pass, the
//    trailing-comma pass, a lenient parse; error positions mapped back
//    through both passes to the unified text.
//  - in_one_scan: the parser reads the raw bytes and steps over comments and
//    trailing commas itself. It gives up (returns false) on anything the
//    passes could read differently, errors included, and load_lenient_bytes
//    then falls back to by_passes. Whenever it succeeds, its document is
//    that of by_passes.
#pragma once

#include <string_view>

#include "engine/load.h"

namespace zavrin::lenient {

LoadResult by_passes(std::string_view valid_utf8);
bool in_one_scan(std::string_view bytes, Value& document);

}  // namespace zavrin::lenient
