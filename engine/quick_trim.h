// Trimming on the diff's hot path: most texts neither start nor end with
// white space, and telling that needs only their first and last code point.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/utf8.h"

namespace zavrin {

inline std::string_view quick_trim(std::string_view text) {
  if (text.empty()) return text;
  std::size_t last = text.size() - 1;
  // Back over continuation bytes to the lead byte of the last code point.
  while (last > 0 && text.size() - last < 4 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
    --last;
  if (utf8::white_space_length(text, 0) == 0 && utf8::white_space_length(text, last) == 0) return text;
  return utf8::trim(text);
}

}  // namespace zavrin
