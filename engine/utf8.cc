/*
 * Decodes and encodes code points in generalised UTF-8, and builds the file check, white-space
 * trimming, counting and output escaping on that. The scanning functions walk a text by handing
 * decode a position that it moves forward. Since decode moves on by at least one byte even on
 * failure, their loops also end on malformed input. Surrogates pass through decode, so code that
 * must refuse or escape them tests for them itself.
 */
#include "engine/utf8.h"

namespace zavrin::utf8 {

// `pos` must be below text.size(). For E2 82 AC the lead byte gives 2, the second byte makes it
// 0x82 and the third 0x20AC.
char32_t decode(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t cp;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kInvalid;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kInvalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // Each length has a smallest code point it may carry, so C0 80, which would give 0, is refused.
  // F4 90 80 80 would give 0x110000, beyond the last code point.
  if (cp < minimum || cp > 0x10FFFF) {
    ++pos;
    return kInvalid;
  }
  pos += length;
  return cp;
}

void append(std::string& out, char32_t cp) {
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

bool is_valid_file_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // ASCII runs dominate data files; skip them without decoding.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t cp = decode(bytes, pos);
    // decode lets surrogates through, so they have to be refused here.
    if (cp == kInvalid || is_surrogate(cp)) return false;
  }
  return true;
}

bool is_white_space(char32_t cp) {
  if (cp <= 0x20) return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20);
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// The result is also 0 at the end of the text, which is what stops the first loop of trim on blank
// input.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
  std::size_t next = pos;
  char32_t cp = decode(text, next);
  return (cp != kInvalid && is_white_space(cp)) ? next - pos : 0;
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (std::size_t n = white_space_length(text, start)) start += n;
  // Scan forward and remember where the last non-blank code point ended, so
  // multi-byte blanks at the end are found without decoding backwards.
  std::size_t end = start;
  std::size_t pos = start;
  while (pos < text.size()) {
    std::size_t n = white_space_length(text, pos);
    if (n) {
      pos += n;
      continue;
    }
    decode(text, pos);
    end = pos;
  }
  // For " a b  " start is 1 and end is 4, which gives "a b". Blank text leaves both at its end, so
  // the result is empty.
  return text.substr(start, end - start);
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) decode(text, pos);
  return count;
}

std::size_t detail::step_for_output_decoded(std::string_view text, std::size_t pos, char32_t& escape) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  escape = 0;
  if (lead < 0x80) return 1;
  std::size_t next = pos;
  const char32_t cp = decode(text, next);
  if (cp == kInvalid) {
    // The lead is at least 0x80 here, so 0xFF becomes 0xDCFF, and the result cannot be the 0 that
    // means no escape.
    escape = 0xDC00 | lead;
  } else if (is_surrogate(cp)) {
    escape = cp;
  }
  return next - pos;
}

void append_u_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\',
                          'u',
                          kHex[(unit >> 12) & 0xF],
                          kHex[(unit >> 8) & 0xF],
                          kHex[(unit >> 4) & 0xF],
                          kHex[unit & 0xF]};
  // The array has no terminating zero, so the length must be given.
  out.append(escape, 6);
}

std::string escape_unencodable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run_start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t escape = 0;
    const std::size_t length = step_for_output(text, pos, escape);
    if (escape != 0) {
      out.append(text.substr(run_start, pos - run_start));
      append_u_escape(out, escape);
      run_start = pos + length;
    }
    pos += length;
  }
  out.append(text.substr(run_start));
  return out;
}

}  // namespace zavrin::utf8
