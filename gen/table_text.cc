#include "gen/table_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "engine/utf8.h"
#include "gen/rng.h"

namespace zavrin::gen {
namespace {

// Comments of the kind data teams leave behind. Line comments hold no line
// break and block comments no "*/"; quotes, slashes and "/*" inside a line
// comment are there on purpose, as real files have them.
constexpr std::array<std::string_view, 8> kLineComments = {
    "TODO: 밸런스 조정 필요",
    "패치 1.2.3에서 가격 하향",
    "deprecated, kept for old saves",
    "see https://wiki.zavrin.example/tables#items",
    "don't change \"id\": save files refer to it",
    "임시값 /* 나중에 확인 */",
    "x2 during events, see EventTable",
    "QA: 2024-03-14 확인 완료",
};
constexpr std::array<std::string_view, 5> kBlockComments = {
    "드롭률은 서버 설정을 따름", "was 120",  "'legacy' value, see // note above",
    "x2 during events",          "min, max",
};

// Good for one document, since take() moves the text out. The style is held by reference and has
// to outlive the writer.
class TextWriter {
 public:
  explicit TextWriter(const TextStyle& style) : style_(style), rng_(mix_seed(style.seed, 0x7E47)) {}

  std::string take() { return std::move(out_); }

  void header() {
    const std::string_view le = style_.line_end;
    out_ += "/*";
    out_ += le;
    out_ += " * Zavrin game data table";
    out_ += le;
    out_ += " * 데이터 팀 생성 파일 // 직접 수정 시 주의";
    out_ += le;
    out_ += " */";
    out_ += le;
  }

  // `depth` is the level of the line the value starts on. Nothing is indented here: the caller has
  // already placed the value, and containers use `depth` for their closing bracket and `depth` + 1
  // for their children.
  void value(const Value& v, int depth) {
    switch (v.kind()) {
      case Kind::Null:
        out_ += "null";
        break;
      case Kind::Bool:
        out_ += v.as_bool() ? "true" : "false";
        break;
      case Kind::Integer:
        integer(v);
        break;
      case Kind::Real:
        real(v.as_real());
        break;
      case Kind::String:
        string(v.as_string());
        break;
      case Kind::Array:
        array(v.as_array(), depth);
        break;
      case Kind::Object:
        object(v.as_object(), depth);
        break;
    }
  }

 private:
  // A rate of zero draws nothing, so the plain layout costs no randomness.
  bool decorate(double rate) { return rate > 0 && rng_.chance(rate); }

  void newline(int depth) {
    out_ += style_.line_end;
    out_.append(static_cast<std::size_t>(depth) * 4, ' ');
  }

  void after_value() {
    if (decorate(style_.block_comment_rate)) {
      out_ += " /* ";
      out_ += rng_.pick(kBlockComments);
      out_ += " */";
    }
  }

  // The separator after element `i` of `count`; the last one may get a
  // trailing comma, sometimes with a comment between it and the bracket.
  void separator(std::size_t i, std::size_t count) {
    if (i + 1 < count) {
      out_ += ',';
    } else if (decorate(style_.trailing_comma_rate)) {
      out_ += ',';
      // Both containers call newline() right after the last separator; without that line break the
      // closing bracket would become part of this comment.
      if (rng_.chance(0.3)) out_ += " // 끝";
    }
  }

  void object(const Object& members, int depth) {
    // Returning early keeps an empty container away from separator(), so a lone comma as in {,}
    // cannot appear.
    if (members.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    std::size_t i = 0;
    for (const auto& [key, member] : members) {
      // The comment takes a line of its own at the member's indent. The newline() after this block
      // ends it; otherwise the key would be commented out.
      if (decorate(style_.line_comment_rate)) {
        newline(depth + 1);
        out_ += "// ";
        out_ += rng_.pick(kLineComments);
      }
      newline(depth + 1);
      string(key);
      out_ += ": ";
      value(member, depth + 1);
      after_value();
      separator(i++, members.size());
    }
    newline(depth);
    out_ += '}';
  }

  void array(const Array& items, int depth) {
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      newline(depth + 1);
      value(items[i], depth + 1);
      after_value();
      separator(i, items.size());
    }
    newline(depth);
    out_ += ']';
  }

  void integer(const Value& v) {
    // Big integers are copied as digits and never pass through as_int64().
    if (!v.is_small_integer()) {
      out_ += v.integer_digits();
      return;
    }
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the error code is
    // not checked. to_chars writes no terminator, hence the append up to `end`.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v.as_int64()).ptr;
    out_.append(buf, end);
  }

  void real(double d) {
    // NaN and the infinities are handled first because to_chars would spell them "nan" and "inf",
    // and the test at the end would then add ".0".
    if (std::isnan(d)) {
      out_ += "NaN";
      return;
    }
    if (std::isinf(d)) {
      out_ += d > 0 ? "Infinity" : "-Infinity";
      return;
    }
    // to_chars gives the shortest text that reads back as the same double: 0.5 stays "0.5", 100.0
    // gives "100" and gets ".0", and 1e+20 is already marked as real by its "e".
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out_ += text;
    // A real must stay a real when read back: 100.0, not 100.
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }

  void hex4(unsigned unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(unit >> shift) & 0xF];
  }

  void string(std::string_view s) {
    bool has_non_ascii = false;
    for (unsigned char c : s) has_non_ascii |= c >= 0x80;
    // Decided once per string, so a string is escaped throughout or not at all. Pure ASCII strings
    // stop at the first operand and draw nothing.
    const bool escaped = has_non_ascii && decorate(style_.escaped_string_rate);
    out_ += '"';
    for (std::size_t pos = 0; pos < s.size();) {
      // Plain char may be signed, and then the bytes of Korean text would compare as negative and
      // miss the 0x80 test.
      const unsigned char c = static_cast<unsigned char>(s[pos]);
      if (c >= 0x80) {
        if (!escaped) {
          out_ += s[pos++];
          continue;
        }
        // This branch does not advance `pos` itself; it relies on decode() to move it past the
        // whole sequence.
        char32_t cp = utf8::decode(s, pos);
        if (cp >= 0x10000) {
          // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper
          // bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
          cp -= 0x10000;
          hex4(0xD800 + static_cast<unsigned>(cp >> 10));
          hex4(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
        } else {
          hex4(static_cast<unsigned>(cp));
        }
        continue;
      }
      ++pos;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '/':
          out_ += escaped ? "\\/" : "/";
          break;
        default:
          if (c < 0x20) {
            hex4(c);
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }

  const TextStyle& style_;
  Rng rng_;
  std::string out_;
};

}  // namespace

// No indent is written before the first line; `depth` shows from the next line on. With depth 1,
// an object's closing brace gets 4 spaces.
std::string render_text(const Value& value, const TextStyle& style, int depth) {
  TextWriter writer(style);
  if (style.header_comment) writer.header();
  writer.value(value, depth);
  return writer.take();
}

}  // namespace zavrin::gen
