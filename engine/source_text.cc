#include "engine/source_text.h"

#include <cstring>

#include "engine/byte_scan.h"
#include "engine/utf8.h"

namespace zavrin {

SourcePosition locate(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  SourcePosition position;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++position.line;
      line_start = i + 1;
    }
  }
  std::string_view line = text.substr(line_start, offset - line_start);
  // A CR that is the first half of CR LF is part of the line break, which
  // unified text holds as one LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  position.column = utf8::count_code_points(line) + 1;
  return position;
}

namespace {

// Past the ASCII bytes at p: 32 and then 8 bytes per step.
const unsigned char* skip_ascii(const unsigned char* p, const unsigned char* end) {
  const auto word = [](const unsigned char* at) {
    return byte_scan::load(reinterpret_cast<const char*>(at));
  };
  while (end - p >= 32 && ((word(p) | word(p + 8) | word(p + 16) | word(p + 24)) & byte_scan::kHighBits) == 0)
    p += 32;
  while (end - p >= 8 && (word(p) & byte_scan::kHighBits) == 0) p += 8;
  return p;
}

}  // namespace

// Inline checks instead of utf8::decode per code point: this runs over
// every byte of every data file, much of it Korean text.
std::size_t first_invalid_utf8(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* p = begin;
  const auto is_continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (p < end) {
    unsigned char lead = *p;
    if (lead < 0x80) {
      // Korean text has single spaces between its words; only a longer ASCII
      // run is worth the word-wide skip.
      ++p;
      if (p < end && *p < 0x80) p = skip_ascii(p, end);
    } else if (lead < 0xC2) {
      return static_cast<std::size_t>(p - begin);  // stray continuation or overlong two-byte form
    } else if (lead < 0xE0) {
      if (end - p < 2 || !is_continuation(p[1])) return static_cast<std::size_t>(p - begin);
      p += 2;
    } else if (lead < 0xF0) {
      if (end - p < 3 || !is_continuation(p[1]) || !is_continuation(p[2]))
        return static_cast<std::size_t>(p - begin);
      if (lead == 0xE0 && p[1] < 0xA0) return static_cast<std::size_t>(p - begin);   // overlong
      if (lead == 0xED && p[1] >= 0xA0) return static_cast<std::size_t>(p - begin);  // surrogate
      p += 3;
    } else if (lead < 0xF5) {
      if (end - p < 4 || !is_continuation(p[1]) || !is_continuation(p[2]) || !is_continuation(p[3])) {
        return static_cast<std::size_t>(p - begin);
      }
      if (lead == 0xF0 && p[1] < 0x90) return static_cast<std::size_t>(p - begin);   // overlong
      if (lead == 0xF4 && p[1] >= 0x90) return static_cast<std::size_t>(p - begin);  // above U+10FFFF
      p += 4;
    } else {
      return static_cast<std::size_t>(p - begin);
    }
  }
  return bytes.size();
}

std::string_view unify_line_ends(std::string_view text, std::string& storage) {
  const char* cr = static_cast<const char*>(std::memchr(text.data(), '\r', text.size()));
  if (cr == nullptr) return text;
  // Written through a raw pointer into a buffer of the input's size: the
  // result is never longer, and data files have a CR on every line.
  storage.resize(text.size());
  char* out = storage.data();
  const char* copied = text.data();
  const char* end = text.data() + text.size();
  while (cr != nullptr) {
    std::size_t run = static_cast<std::size_t>(cr - copied);
    std::memcpy(out, copied, run);
    out += run;
    *out++ = '\n';
    copied = cr + 1;
    if (copied < end && *copied == '\n') ++copied;
    cr = static_cast<const char*>(std::memchr(copied, '\r', static_cast<std::size_t>(end - copied)));
  }
  std::size_t rest = static_cast<std::size_t>(end - copied);
  std::memcpy(out, copied, rest);
  out += rest;
  storage.resize(static_cast<std::size_t>(out - storage.data()));
  return storage;
}

}  // namespace zavrin
