/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Towards UTF-8, surrogate pairs are
 * combined and then encoded; towards UTF-16, decode reads a character and moves the position on,
 * and append_utf16 writes it as one or two units. Lone surrogates pass through both ways as
 * ordinary three-byte values, which strict UTF-8 would refuse.
 */
#include "io/windows/wide_text.h"

#include <cstdint>

namespace zavrin::io::windows {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A surrogate value is below 0x10000 and so is written as a single unit, unchanged.
void append_utf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else {
    // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that starts with `lead`, 0 for a byte that
// starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only code points past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one character at text[pos] (surrogates in three bytes accepted)
// and advances past it; U+FFFD and one byte for anything malformed.
char32_t decode(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const std::size_t length = sequence_length(lead);
  if (length == 1) {
    ++pos;
    return lead;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!continuation(byte(pos + i))) {
      // Only the lead is skipped, so a good character right after it survives: E2 41 gives U+FFFD
      // and then "A".
      ++pos;
      return 0xFFFD;
    }
  }
  // The shift leaves the lead's payload bits. For E2 82 AC the mask is 0x0F, giving 2, then 0x82,
  // then 0x20AC.
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
  // Overlong forms and code points above U+10FFFF.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  // Two-byte overlongs were already refused by their lead byte.
  if (overlong || cp > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return cp;
}

}  // namespace

std::string utf8_from_wide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char16_t>(wide[i]);
    if (is_high_surrogate(unit) && i + 1 < wide.size() &&
        is_low_surrogate(static_cast<char16_t>(wide[i + 1]))) {
      const char32_t low = static_cast<char16_t>(wide[++i]);
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
  }
  return out;
}

std::wstring wide_from_utf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  // decode moves pos by at least one byte even on malformed input, so the loop ends.
  for (std::size_t pos = 0; pos < utf8.size();) append_utf16(out, decode(utf8, pos));
  return out;
}

std::size_t whole_characters(std::string_view utf8) {
  // Only the last three bytes can start a sequence that the end cuts short.
  const std::size_t from = utf8.size() > 3 ? utf8.size() - 3 : 0;
  for (std::size_t start = utf8.size(); start-- > from;) {
    const auto lead = static_cast<unsigned char>(utf8[start]);
    if (continuation(lead)) continue;
    const std::size_t length = sequence_length(lead);
    // For "a" E2 82 the lead at 1 needs three bytes but has two, so 1 is returned. A byte that
    // starts no sequence counts as whole; held back, it would wait for a rest that never comes.
    return length > 1 && start + length > utf8.size() ? start : utf8.size();
  }
  // Reached for empty text or when the bytes looked at are all continuations, which no later byte
  // could complete.
  return utf8.size();
}

bool is_valid_utf16(std::wstring_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    if (is_high_surrogate(unit)) {
      if (i + 1 >= wide.size() || !is_low_surrogate(static_cast<char16_t>(wide[i + 1]))) return false;
      // Steps over the low half, which would otherwise be taken for an unpaired one.
      ++i;
    } else if (is_low_surrogate(unit)) {
      return false;
    }
  }
  return true;
}

}  // namespace zavrin::io::windows
