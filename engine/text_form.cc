#include "engine/text_form.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cstddef>
#include <vector>

#include "engine/real_text.h"
#include "engine/utf8.h"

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

void append_quoted_string(std::string& out, const std::string& text) {
  const bool has_single = text.find('\'') != std::string::npos;
  const bool has_double = text.find('"') != std::string::npos;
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
    out.append(text, run_start, pos - run_start);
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
      out.append(text, start, pos - start);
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

void append_scalar_plain(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out.append("None");
      break;
    case Kind::Bool:
      out.append(value.as_bool() ? "True" : "False");
      break;
    case Kind::Integer:
      if (value.is_small_integer()) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.as_int64());
        out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
      } else {
        out.append(value.integer_digits());
      }
      break;
    case Kind::Real:
      append_real(out, value.as_real(), "nan", "inf", "-inf");
      break;
    case Kind::String:
      out.append(value.as_string());
      break;
    case Kind::Array:
    case Kind::Object:
      break;  // handled by the walk
  }
}

// The parts of a container are in quoted form, and the quoted form of a
// container is its plain form, so one walk covers every depth. It keeps its
// own stack so that deep documents do not depend on the thread's stack.
void append_container(std::string& out, const Value& top) {
  struct Frame {
    const Value* container;
    std::size_t next;
  };
  std::vector<Frame> stack;
  const auto open = [&](const Value& value) {
    if (!value.is_container()) {
      if (value.is_string()) {
        append_quoted_string(out, value.as_string());
      } else {
        append_scalar_plain(out, value);
      }
      return;
    }
    out.push_back(value.is_array() ? '[' : '{');
    stack.push_back(Frame{&value, 0});
  };
  open(top);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Value& container = *frame.container;
    const std::size_t size =
        container.is_array() ? container.as_array().size() : container.as_object().size();
    if (frame.next == size) {
      stack.pop_back();
      out.push_back(container.is_array() ? ']' : '}');
      continue;
    }
    if (frame.next > 0) out.append(", ");
    const std::size_t index = frame.next++;
    if (container.is_array()) {
      open(container.as_array()[index]);
    } else {
      const Object::Member& member = container.as_object().members()[index];
      append_quoted_string(out, member.first);
      out.append(": ");
      open(member.second);
    }
  }
}

}  // namespace

void append_plain_text(std::string& out, const Value& value) {
  if (value.is_container()) {
    append_container(out, value);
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
