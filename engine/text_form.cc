#include "engine/text_form.h"

#include <unicode/uchar.h>

#include <cstddef>

#include "engine/scalar_text.h"
#include "engine/utf8.h"
#include "engine/value_walk.h"

namespace zavrin {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Control, format, surrogate, private-use, unassigned and separator code
// points would be invisible or ambiguous in a message, so they are escaped;
// the ASCII space is the one separator that stays.
bool is_printable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, char letter, char32_t value, int digits) {
  out.push_back('\\');
  out.push_back(letter);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

void append_quoted_string(std::string& out, std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  const char quote = has_single && !has_double ? '"' : '\'';
  out.push_back(quote);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Runs of printable ASCII other than the backslash and the quote are
    // copied whole; they are most of any real text.
    const std::size_t run_start = pos;
    while (pos < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[pos]);
      if (c < 0x20 || c >= 0x7F || c == '\\' || c == static_cast<unsigned char>(quote)) break;
      ++pos;
    }
    out.append(text.substr(run_start, pos - run_start));
    if (pos == text.size()) break;

    const std::size_t start = pos;
    const char32_t cp = utf8::decode(text, pos);
    if (cp == utf8::kInvalid) {
      // Not a code point at all; show the stray byte rather than pass it on.
      append_hex_escape(out, 'x', static_cast<unsigned char>(text[start]), 2);
      continue;
    }
    if (cp == '\\') {
      out.append("\\\\");
    } else if (cp == static_cast<char32_t>(quote)) {
      out.push_back('\\');
      out.push_back(quote);
    } else if (cp == '\n') {
      out.append("\\n");
    } else if (cp == '\r') {
      out.append("\\r");
    } else if (cp == '\t') {
      out.append("\\t");
    } else if (is_printable(cp)) {
      out.append(text.substr(start, pos - start));
    } else if (cp < 0x100) {
      append_hex_escape(out, 'x', cp, 2);
    } else if (cp < 0x10000) {
      append_hex_escape(out, 'u', cp, 4);
    } else {
      append_hex_escape(out, 'U', cp, 8);
    }
  }
  out.push_back(quote);
}

// Strings as they are; other scalars in the display words.
void append_scalar_plain(std::string& out, const Value& value) {
  if (value.is_string()) {
    out.append(value.as_string());
  } else {
    append_scalar(out, value, kDisplayWords);
  }
}

// The parts of a container are in quoted form, and the quoted form of a
// container is its plain form, so one walk covers every depth.
class ContainerText {
 public:
  explicit ContainerText(std::string& out) : out_(out) {}

  bool enter(const Value& value, std::size_t) {
    if (value.is_container()) {
      out_.push_back(value.is_array() ? '[' : '{');
      return true;
    }
    if (value.is_string()) {
      append_quoted_string(out_, value.as_string());
    } else {
      append_scalar(out_, value, kDisplayWords);
    }
    return false;
  }
  void item(std::size_t index, std::size_t) {
    if (index > 0) out_.append(", ");
  }
  void member(std::string_view key, std::size_t index, std::size_t depth) {
    item(index, depth);
    append_quoted_string(out_, key);
    out_.append(": ");
  }
  void leave(const Value& container, std::size_t) { out_.push_back(container.is_array() ? ']' : '}'); }

 private:
  std::string& out_;
};

}  // namespace

void append_plain_text(std::string& out, const Value& value) {
  if (value.is_container()) {
    ContainerText text(out);
    walk_value(value, text);
  } else {
    append_scalar_plain(out, value);
  }
}

std::string plain_text(const Value& value) {
  std::string out;
  append_plain_text(out, value);
  return out;
}

std::string quoted_text(const Value& value) {
  if (!value.is_string()) return plain_text(value);
  std::string out;
  append_quoted_string(out, value.as_string());
  return out;
}

}  // namespace zavrin
