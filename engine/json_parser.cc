#include "engine/json_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/byte_scan.h"
#include "engine/document_builder.h"
#include "engine/source_text.h"
#include "engine/utf8.h"

namespace zavrin {
namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hexadecimal digits at p (the caller made sure they are there), or -1.
long hex4(const char* p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = hex_value(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The value a decimal gets when std::from_chars finds it out of the double
// range: from_chars only says so when the correctly rounded result would be
// an infinity or zero, so the decimal magnitude decides which one.
double out_of_range_real(const char* begin, const char* end) {
  const char* c = begin;
  bool negative = *c == '-';
  if (negative) ++c;
  while (c < end && *c == '0') ++c;
  // `scale`: the power of ten just above the leading significant digit.
  long long scale = 0;
  while (c < end && is_digit(*c)) ++c, ++scale;
  if (scale == 0 && c < end && *c == '.') {
    ++c;
    while (c < end && *c == '0') ++c, --scale;
  }
  while (c < end && *c != 'e' && *c != 'E') ++c;
  long long exponent = 0;
  if (c < end) {
    ++c;
    bool exponent_negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    constexpr long long kCap = 1'000'000'000'000LL;  // far beyond any double
    for (; c < end; ++c) exponent = exponent < kCap ? exponent * 10 + (*c - '0') : kCap;
    if (exponent_negative) exponent = -exponent;
  }
  double magnitude = scale + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

class Parser {
 public:
  Parser(std::string_view text, const ParseOptions& options)
      : begin_(text.empty() ? "" : text.data()),
        p_(begin_),
        end_(begin_ + text.size()),
        strict_(options.mode == ReadMode::Strict),
        extras_(options.extras_between_tokens),
        check_utf8_(options.check_utf8),
        builder_(text.size()) {}

  ParseOutcome run();

 private:
  // The open arrays and objects are the builder's, on a heap stack of its
  // own instead of the thread's, so the depth of the input never touches
  // the thread's stack. Scalars are read straight into their place (an
  // object's member is made when its name is read).

  bool fail(const char* at, std::string message, ReadErrorKind kind = ReadErrorKind::Syntax) {
    error_at_ = at;
    message_ = std::move(message);
    kind_ = kind;
    return false;
  }

  // Skips blanks, and with extras_ also complete comments between them.
  // Between tokens only the four JSON blanks count; the wider white-space
  // set applies to trimming and trailing-comma removal, not to the grammar.
  // The passes would join the tokens on both sides of a comment ("1/**/2"
  // reads 12), but that never makes a different document here: after a
  // value only ',', ']', '}' or the end may follow, and a value cannot start
  // with the rest of a number or word, so every join the passes would make
  // is an error on this path, which then leaves the file to them.
  void skip_blanks() {
    for (;;) {
      while (p_ < end_) {
        char c = *p_;
        if (c == ' ') {
          p_ = byte_scan::skip_byte(p_ + 1, end_, ' ');  // indentation
        } else if (c == '\n' || c == '\r' || c == '\t') {
          ++p_;
        } else {
          break;
        }
      }
      if (!extras_ || !at('/') || !skip_comment()) return;
    }
  }
  bool skip_comment();

  bool at(char c) const { return p_ < end_ && *p_ == c; }

  // Whether [from, to) is valid UTF-8, or not to be checked here. Member
  // names and most short texts are ASCII, which is told a word at a time
  // without a call.
  bool valid_run(const char* from, const char* to) const {
    if (!check_utf8_) return true;
    const char* p = from;
    while (to - p >= 8 && (byte_scan::load(p) & byte_scan::kHighBits) == 0) p += 8;
    while (p < to && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (p == to) return true;
    // Everything before p is ASCII, so p starts a sequence.
    const auto length = static_cast<std::size_t>(to - p);
    return first_invalid_utf8(std::string_view(p, length)) == length;
  }

  bool matches(const char* word, std::size_t length) const {
    return static_cast<std::size_t>(end_ - p_) >= length && std::memcmp(p_, word, length) == 0;
  }

  const char* find_string_stop(const char* from) const;
  bool parse_member_name();
  bool parse_string(std::string_view& out);
  bool parse_escape(const char*& c, std::string& out);
  bool parse_number(ValueBits& out);
  bool parse_scalar(ValueBits& out);

  const char* begin_;
  const char* p_;
  const char* end_;
  bool strict_;
  bool extras_;
  bool check_utf8_;
  const char* error_at_ = nullptr;
  std::string text_;  // a string with escapes or line ends, decoded
  std::string message_;
  ReadErrorKind kind_ = ReadErrorKind::Syntax;
  DocumentBuilder builder_;
};

ParseOutcome Parser::run() {
  ParseOutcome outcome;
  bool finished = false;  // the whole text was one document
  for (;;) {
    // A value starts here; first the place it goes.
    skip_blanks();
    ValueBits* slot;
    if (builder_.depth() == 0)
      slot = &builder_.top();
    else if (builder_.innermost_is_object())
      slot = &builder_.last_member_value();
    else
      slot = &builder_.new_element();
    bool complete = true;
    if (at('[') || at('{')) {
      if (builder_.depth() >= kMaxNesting) {
        fail(p_, "Document nested deeper than " + std::to_string(kMaxNesting) + " levels",
             ReadErrorKind::TooDeep);
        break;
      }
      bool is_object = *p_ == '{';
      ++p_;
      skip_blanks();
      if (at(is_object ? '}' : ']')) {
        ++p_;
        builder_.set_empty_container(*slot, is_object);
      } else {
        builder_.open(is_object);
        if (is_object && !parse_member_name()) break;
        complete = false;
      }
    } else if (!parse_scalar(*slot)) {
      break;
    }
    if (!complete) continue;

    // A complete value: close every container that ends right after it.
    bool expect_value = false;
    while (!expect_value) {
      skip_blanks();
      if (builder_.depth() == 0) {
        if (p_ != end_) {
          fail(p_, "Extra data after the document");
        } else {
          finished = true;
        }
        break;
      }
      const bool is_object = builder_.innermost_is_object();
      const char close = is_object ? '}' : ']';
      if (at(',')) {
        ++p_;
        skip_blanks();
        // A trailing comma: the one-scan path reads it as the bracket alone.
        if (!(extras_ && at(close))) {
          if (is_object && !parse_member_name()) break;
          expect_value = true;
          continue;
        }
      }
      if (at(close)) {
        ++p_;
        builder_.close();
      } else {
        fail(p_, is_object ? "Expecting ',' or '}' after a member" : "Expecting ',' or ']' after an element");
        break;
      }
    }
    if (!expect_value) break;
  }
  if (finished) {
    outcome.value = builder_.finish();
  } else {
    outcome.kind = kind_;
    outcome.message = std::move(message_);
    outcome.offset = static_cast<std::size_t>(error_at_ - begin_);
  }
  return outcome;
}

// p_ is at a slash: moves past the comment that starts there, if any. A
// line comment stops before its line break (LF, or the CR of a line end
// not yet unified); a "/*" without a "*/" is not taken.
bool Parser::skip_comment() {
  if (end_ - p_ < 2) return false;
  if (p_[1] == '*') {
    std::string_view rest(p_ + 2, static_cast<std::size_t>(end_ - p_ - 2));
    std::size_t close = rest.find("*/");
    if (close == std::string_view::npos || !valid_run(rest.data(), rest.data() + close)) return false;
    p_ += 2 + close + 2;
    return true;
  }
  if (p_[1] == '/') {
    const char* line_end = byte_scan::find_first<'\n', '\r', '\n', false>(p_ + 2, end_);
    if (!valid_run(p_ + 2, line_end)) return false;
    p_ = line_end;
    return true;
  }
  return false;
}

// Reads a member name into a new member at the end of the innermost
// object's.
bool Parser::parse_member_name() {
  if (!at('"')) return fail(p_, "Expecting a member name in double quotes");
  std::string_view name;
  if (!parse_string(name)) return false;
  builder_.new_member(name);
  skip_blanks();
  if (!at(':')) return fail(p_, "Expecting ':' after a member name");
  ++p_;
  return true;
}

// The first byte at or after `from` that ends a plain run inside a string: a
// quote, a backslash, a CR (lenient mode: it becomes LF) or any control
// character (strict mode: an error); end_ if none.
const char* Parser::find_string_stop(const char* from) const {
  if (strict_) return byte_scan::find_first<'"', '\\', '"', true>(from, end_);
  return byte_scan::find_first<'"', '\\', '\r', false>(from, end_);
}

// A string without escapes or line ends is its text in the input; any
// other is decoded into text_. Either way `out` is valid until the next
// string is read.
bool Parser::parse_string(std::string_view& out) {
  const char* open = p_;
  const char* run = p_ + 1;
  const char* stop = find_string_stop(run);
  if (!valid_run(run, stop)) return fail(run, std::string(kInvalidUtf8Text), ReadErrorKind::InvalidUtf8);
  if (stop < end_ && *stop == '"') {
    out = std::string_view(run, static_cast<std::size_t>(stop - run));
    p_ = stop + 1;
    return true;
  }
  std::string& text = text_;
  text.assign(run, stop);
  for (const char* c = stop;;) {
    if (c >= end_) return fail(open, "Unterminated string");
    if (*c == '"') {
      p_ = c + 1;
      out = text;
      return true;
    }
    if (*c == '\\') {
      if (!parse_escape(c, text)) return false;
    } else if (!strict_) {
      // A raw CR: CR LF and a lone CR are one LF, as in unified text.
      text.push_back('\n');
      ++c;
      if (c < end_ && *c == '\n') ++c;
    } else {
      // Strict mode stops at every control character.
      return fail(c, "Control character in a string (code point " +
                         std::to_string(static_cast<unsigned char>(*c)) + ")");
    }
    stop = find_string_stop(c);
    if (!valid_run(c, stop)) return fail(c, std::string(kInvalidUtf8Text), ReadErrorKind::InvalidUtf8);
    text.append(c, stop);
    c = stop;
  }
}

// `c` points at a backslash; on success it is moved past the escape. (p_
// still points at the string's opening quote.)
bool Parser::parse_escape(const char*& c, std::string& out) {
  const char* backslash = c;
  if (end_ - c < 2) return fail(p_, "Unterminated string");
  char kind = c[1];
  c += 2;
  switch (kind) {
    case '"':
      out.push_back('"');
      return true;
    case '\\':
      out.push_back('\\');
      return true;
    case '/':
      out.push_back('/');
      return true;
    case 'b':
      out.push_back('\b');
      return true;
    case 'f':
      out.push_back('\f');
      return true;
    case 'n':
      out.push_back('\n');
      return true;
    case 'r':
      out.push_back('\r');
      return true;
    case 't':
      out.push_back('\t');
      return true;
    case 'u':
      break;
    default:
      return fail(backslash, "Invalid escape in a string");
  }
  long unit = end_ - c >= 4 ? hex4(c) : -1;
  if (unit < 0) return fail(backslash, "Invalid \\u escape: expecting 4 hexadecimal digits");
  c += 4;
  char32_t code_point = static_cast<char32_t>(unit);
  // A high surrogate directly followed by an escaped low one is one
  // character; any other surrogate stays as the lone code point it names.
  if (code_point >= 0xD800 && code_point <= 0xDBFF && end_ - c >= 6 && c[0] == '\\' && c[1] == 'u') {
    long low = hex4(c + 2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
      c += 6;
    }
  }
  utf8::append(out, code_point);
  return true;
}

bool Parser::parse_number(ValueBits& out) {
  const char* start = p_;
  const char* c = p_;
  bool negative = *c == '-';
  if (negative) ++c;
  if (c >= end_ || !is_digit(*c)) return fail(start, "Invalid number");
  const char* digits = c;
  if (*c == '0') {
    ++c;
    if (c < end_ && is_digit(*c)) return fail(start, "Invalid number: leading zeros are not allowed");
  } else {
    while (c < end_ && is_digit(*c)) ++c;
  }
  const char* digits_end = c;
  bool real = false;
  if (c < end_ && *c == '.') {
    ++c;
    if (c >= end_ || !is_digit(*c))
      return fail(c, "Invalid number: expecting a digit after the decimal point");
    while (c < end_ && is_digit(*c)) ++c;
    real = true;
  }
  if (c < end_ && (*c == 'e' || *c == 'E')) {
    ++c;
    if (c < end_ && (*c == '+' || *c == '-')) ++c;
    if (c >= end_ || !is_digit(*c)) return fail(c, "Invalid number: expecting a digit in the exponent");
    while (c < end_ && is_digit(*c)) ++c;
    real = true;
  }
  p_ = c;

  if (!real) {
    // Up to 18 digits always fit in 64 bits; longer ones may not. (JSON
    // allows no leading zeros, so the text is already canonical.)
    if (digits_end - digits <= 18) {
      std::int64_t magnitude = 0;
      for (const char* d = digits; d < digits_end; ++d) magnitude = magnitude * 10 + (*d - '0');
      builder_.set_integer(out, negative ? -magnitude : magnitude);
      return true;
    }
    std::int64_t exact = 0;
    auto [end, error] = std::from_chars(start, c, exact);
    if (error == std::errc() && end == c) {
      builder_.set_integer(out, exact);
    } else {
      builder_.set_big_integer(out, std::string_view(start, static_cast<std::size_t>(c - start)));
    }
    return true;
  }
  double number = 0;
  auto [end, error] = std::from_chars(start, c, number);
  if (error == std::errc::result_out_of_range) {
    number = out_of_range_real(start, c);
  } else if (error != std::errc() || end != c) {
    return fail(start, "Invalid number");
  }
  builder_.set_real(out, number);
  return true;
}

bool Parser::parse_scalar(ValueBits& out) {
  if (p_ >= end_) return fail(p_, "Expecting value");
  switch (*p_) {
    case '"': {
      std::string_view text;
      if (!parse_string(text)) return false;
      builder_.set_string(out, text);
      return true;
    }
    case 't':
      if (!matches("true", 4)) break;
      p_ += 4;
      builder_.set_bool(out, true);
      return true;
    case 'f':
      if (!matches("false", 5)) break;
      p_ += 5;
      builder_.set_bool(out, false);
      return true;
    case 'n':
      if (!matches("null", 4)) break;
      p_ += 4;
      builder_.set_null(out);
      return true;
    case 'N':
      if (!matches("NaN", 3)) break;
      p_ += 3;
      builder_.set_real(out, std::numeric_limits<double>::quiet_NaN());
      return true;
    case 'I':
      if (!matches("Infinity", 8)) break;
      p_ += 8;
      builder_.set_real(out, std::numeric_limits<double>::infinity());
      return true;
    case '-':
      if (matches("-Infinity", 9)) {
        p_ += 9;
        builder_.set_real(out, -std::numeric_limits<double>::infinity());
        return true;
      }
      return parse_number(out);
    default:
      if (is_digit(*p_)) return parse_number(out);
      break;
  }
  return fail(p_, "Expecting value");
}

}  // namespace

ParseOutcome parse_valid_utf8(std::string_view text, const ParseOptions& options) {
  return Parser(text, options).run();
}

}  // namespace zavrin
