// Unicode-aware text operations that need ICU's tables (utf8.h holds the
// ones that do not).
#pragma once

#include <string>
#include <string_view>

namespace zavrin::unicode {

// The Unicode lower-case mapping of UTF-8 text, locale-independent ("Origin"
// and "ORIGIN" both become "origin", capital sigma becomes small sigma): the
// form in which INI keys are compared and the tree's search matches names.
// Plain ASCII text takes a short way without ICU.
std::string lower_case(std::string_view text);

// Simple Unicode case folding of UTF-8 text, one code point to one code
// point ("Data/ITEMS.json" and "data/items.json" fold alike, so do the
// Greek final and medial sigma): the form in which two spellings of a data
// file's path count as one file, as a Windows file system treats them. A
// byte that starts no character is kept as it is. Plain ASCII text takes a
// short way without ICU.
std::string fold_case(std::string_view text);

}  // namespace zavrin::unicode
