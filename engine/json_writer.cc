#include "engine/json_writer.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/real_text.h"

namespace zavrin {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes the string writer must look at: control characters, the quote, the
// backslash and ED, the lead byte of (among others) the surrogates.
struct AttentionTable {
  bool flag[256] = {};
  constexpr AttentionTable() {
    for (int c = 0; c < 0x20; ++c) flag[c] = true;
    flag[static_cast<unsigned char>('"')] = true;
    flag[static_cast<unsigned char>('\\')] = true;
    flag[0xED] = true;
  }
};
constexpr AttentionTable kAttention;

bool needs_attention(unsigned char c) { return kAttention.flag[c]; }

// Writes a key or string in double quotes. Only quotes, backslashes, control
// characters and surrogates change; every other byte, DEL and non-ASCII
// included, is copied as it is.
void append_string(std::string& out, const std::string& text) {
  out.push_back('"');
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (!needs_attention(c)) {
      ++i;
      continue;
    }
    // ED A0..BF xx is a surrogate held in generalised UTF-8. It has no UTF-8
    // encoding of its own, so it goes out as a \u escape, which reads back as
    // the same code point; any other ED sequence is an ordinary character.
    if (c == 0xED) {
      if (i + 2 < size) {
        const unsigned char second = static_cast<unsigned char>(data[i + 1]);
        const unsigned char third = static_cast<unsigned char>(data[i + 2]);
        if (second >= 0xA0 && second <= 0xBF && (third & 0xC0) == 0x80) {
          out.append(data + run_start, i - run_start);
          const unsigned cp = 0xD000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
          const char escape[6] = {
              '\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
              kHex[cp & 0xF]};
          out.append(escape, 6);
          i += 3;
          run_start = i;
          continue;
        }
      }
      ++i;
      continue;
    }
    out.append(data + run_start, i - run_start);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, 6);
      }
    }
    ++i;
    run_start = i;
  }
  out.append(data + run_start, size - run_start);
  out.push_back('"');
}

void append_scalar(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out.append("null");
      break;
    case Kind::Bool:
      out.append(value.as_bool() ? "true" : "false");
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
      append_real(out, value.as_real(), "NaN", "Infinity", "-Infinity");
      break;
    case Kind::String:
      append_string(out, value.as_string());
      break;
    case Kind::Array:
    case Kind::Object:
      break;  // handled by the walk
  }
}

// A close upper estimate of the written size, so the text is allocated once
// instead of being copied as it grows (data tables run to tens of MB).
std::size_t estimated_size(const Value& top, std::size_t line_end_size) {
  struct Frame {
    const Value* container;
    std::size_t next;
  };
  std::vector<Frame> stack;
  std::size_t size = 0;
  const auto visit = [&](const Value& value) {
    switch (value.kind()) {
      case Kind::String:
        size += value.as_string().size() + 2;
        break;
      case Kind::Integer:
        size += value.is_small_integer() ? 20 : value.integer_digits().size();
        break;
      case Kind::Array:
      case Kind::Object:
        size += 2 + line_end_size + stack.size() * 4;
        stack.push_back(Frame{&value, 0});
        break;
      default:
        size += 24;
        break;
    }
  };
  visit(top);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Value& container = *frame.container;
    const std::size_t count =
        container.is_array() ? container.as_array().size() : container.as_object().size();
    if (frame.next == count) {
      stack.pop_back();
      continue;
    }
    const std::size_t index = frame.next++;
    // Comma, line break and indentation of the element's own line.
    size += 1 + line_end_size + stack.size() * 4;
    if (container.is_array()) {
      visit(container.as_array()[index]);
    } else {
      const Object::Member& member = container.as_object().members()[index];
      size += member.first.size() + 4;
      visit(member.second);
    }
  }
  return size;
}

bool is_empty_container(const Value& value) {
  return (value.is_array() && value.as_array().empty()) || (value.is_object() && value.as_object().empty());
}

// One open container of the walk; `next` is the index of the next child.
struct Frame {
  const Value* container;
  std::size_t next;
};

class Writer {
 public:
  Writer(std::string& out, LineEnd line_end)
      : out_(out), line_end_(line_end == LineEnd::CrLf ? "\r\n" : "\n") {}

  // The walk keeps its own stack instead of recursing, so the depth of a
  // document never depends on the stack of the thread that writes it.
  void write(const Value& top) {
    if (!open(top)) return;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const Value& container = *frame.container;
      const std::size_t size =
          container.is_array() ? container.as_array().size() : container.as_object().size();
      if (frame.next == size) {
        stack_.pop_back();
        new_line();
        out_.push_back(container.is_array() ? ']' : '}');
        continue;
      }
      if (frame.next > 0) out_.push_back(',');
      new_line();
      const std::size_t index = frame.next++;
      if (container.is_array()) {
        open(container.as_array()[index]);
      } else {
        const Object::Member& member = container.as_object().members()[index];
        append_string(out_, member.first);
        out_.append(": ");
        open(member.second);
      }
    }
  }

 private:
  // Writes a scalar or empty container whole, or the opening bracket of a
  // non-empty one (then pushed). Returns whether something was pushed.
  bool open(const Value& value) {
    if (!value.is_container()) {
      append_scalar(out_, value);
      return false;
    }
    if (is_empty_container(value)) {
      out_.append(value.is_array() ? "[]" : "{}");
      return false;
    }
    out_.push_back(value.is_array() ? '[' : '{');
    stack_.push_back(Frame{&value, 0});
    return true;
  }

  void new_line() {
    out_.append(line_end_);
    out_.append(stack_.size() * 4, ' ');
  }

  std::string& out_;
  std::string_view line_end_;
  std::vector<Frame> stack_;
};

}  // namespace

std::string write_json(const Value& value, LineEnd line_end) {
  std::string out;
  out.reserve(estimated_size(value, line_end == LineEnd::CrLf ? 2 : 1));
  Writer(out, line_end).write(value);
  return out;
}

std::string format_real(double value) {
  std::string out;
  append_real(out, value, "NaN", "Infinity", "-Infinity");
  return out;
}

}  // namespace zavrin
