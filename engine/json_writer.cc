#include "engine/json_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/scalar_text.h"
#include "engine/utf8.h"
#include "engine/value_walk.h"

namespace zavrin {

namespace {

// Bytes the string writer must look at: control characters, the quote, the
// backslash, and every non-ASCII byte, which may start what UTF-8 cannot
// carry (a lone surrogate, a byte that starts no character).
struct AttentionTable {
  bool flag[256] = {};
  constexpr AttentionTable() {
    for (int c = 0; c < 0x20; ++c) flag[c] = true;
    flag[static_cast<unsigned char>('"')] = true;
    flag[static_cast<unsigned char>('\\')] = true;
    for (int c = 0x80; c < 0x100; ++c) flag[c] = true;
  }
};
constexpr AttentionTable kAttention;

bool needs_attention(unsigned char c) { return kAttention.flag[c]; }

// Writes a key or string in double quotes. Only quotes, backslashes, control
// characters and what UTF-8 cannot carry change; every other byte, DEL and
// non-ASCII characters included, is copied as it is.
void append_string(std::string& out, std::string_view text) {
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
    // A lone surrogate or a stray byte has no UTF-8 encoding of its own, so
    // it goes out as a \u escape, which reads back as the same code point.
    if (c >= 0x80) {
      char32_t escape = 0;
      const std::size_t length = utf8::step_for_output(text, i, escape);
      if (escape != 0) {
        out.append(data + run_start, i - run_start);
        utf8::append_u_escape(out, escape);
        run_start = i + length;
      }
      i += length;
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
      default:
        utf8::append_u_escape(out, c);
    }
    ++i;
    run_start = i;
  }
  out.append(data + run_start, size - run_start);
  out.push_back('"');
}

// A close upper estimate of the written size, so the text is allocated once
// instead of being copied as it grows (data tables run to tens of MB).
class SizeEstimate {
 public:
  explicit SizeEstimate(std::size_t line_end_size) : line_end_size_(line_end_size) {}

  bool enter(const Value& value, std::size_t depth) {
    switch (value.kind()) {
      case Kind::String:
        size_ += value.as_string().size() + 2;
        return false;
      case Kind::Integer:
        size_ += value.is_small_integer() ? 20 : value.integer_digits().size();
        return false;
      case Kind::Array:
      case Kind::Object:
        size_ += 2 + line_end_size_ + depth * 4;
        return true;
      default:
        size_ += 24;
        return false;
    }
  }
  // Comma, line break and indentation of the element's own line.
  void item(std::size_t, std::size_t depth) { size_ += 1 + line_end_size_ + depth * 4; }
  void member(std::string_view key, std::size_t, std::size_t depth) {
    size_ += 1 + line_end_size_ + depth * 4 + key.size() + 4;
  }
  void leave(const Value&, std::size_t) {}

  std::size_t size() const { return size_; }

 private:
  std::size_t line_end_size_;
  std::size_t size_ = 0;
};

bool is_empty_container(const Value& value) {
  return (value.is_array() && value.as_array().empty()) || (value.is_object() && value.as_object().empty());
}

class Writer {
 public:
  Writer(std::string& out, LineEnd line_end) : out_(out), crlf_(line_end == LineEnd::CrLf) {}

  // Writes a scalar or an empty container whole, or the opening bracket of
  // a container whose elements follow.
  bool enter(const Value& value, std::size_t) {
    if (value.is_string()) {
      append_string(out_, value.as_string());
      return false;
    }
    if (!value.is_container()) {
      append_scalar(out_, value, kJsonWords);
      return false;
    }
    if (is_empty_container(value)) {
      out_.append(value.is_array() ? "[]" : "{}");
      return false;
    }
    out_.push_back(value.is_array() ? '[' : '{');
    return true;
  }
  void item(std::size_t index, std::size_t depth) {
    if (index > 0) out_.push_back(',');
    new_line(depth);
  }
  void member(std::string_view key, std::size_t index, std::size_t depth) {
    item(index, depth);
    append_string(out_, key);
    out_.append(": ");
  }
  void leave(const Value& container, std::size_t depth) {
    new_line(depth);
    out_.push_back(container.is_array() ? ']' : '}');
  }

 private:
  void new_line(std::size_t depth) {
    // Two pushes rather than an append of a text whose length is not known
    // here: this runs for every line of the file.
    if (crlf_) out_.push_back('\r');
    out_.push_back('\n');
    out_.append(depth * 4, ' ');
  }

  std::string& out_;
  bool crlf_;
};

}  // namespace

std::string write_json(const Value& value, LineEnd line_end) {
  SizeEstimate estimate(line_end == LineEnd::CrLf ? 2 : 1);
  walk_value(value, estimate);
  std::string out;
  out.reserve(estimate.size());
  Writer writer(out, line_end);
  walk_value(value, writer);
  return out;
}

std::string format_real(double value) {
  std::string out;
  append_real(out, value, kJsonWords);
  return out;
}

}  // namespace zavrin
