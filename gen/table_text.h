// The text of a generated table, written the way people and tools leave game
// data files: 4-space indent and CR LF (the game is a Windows game), with the
// odd line or block comment, a trailing comma here and there, strings with
// \u escapes instead of raw Korean now and then, and an escaped slash.
//
// Everything written stays within what both the system's lenient reading and
// a mainstream parser in its comment / trailing-comma / NaN mode accept: no
// raw control characters, no byte-order mark, no unpaired surrogates, only
// space, tab, CR and LF as white space between tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace zavrin::gen {

struct TextStyle {
  std::uint64_t seed = 1;  // decides where the decorations go
  std::string_view line_end = "\r\n";
  bool header_comment = true;      // a block comment above the document
  double line_comment_rate = 0;    // per object member: a "// ..." line above it
  double block_comment_rate = 0;   // per value: a "/* ... */" after it
  double trailing_comma_rate = 0;  // per non-empty container
  double escaped_string_rate = 0;  // per string: non-ASCII written as \u escapes

  // No decorations: the layout alone.
  static TextStyle plain() {
    TextStyle style;
    style.header_comment = false;
    return style;
  }
  // The mix of a hand-edited game table.
  static TextStyle hand_edited(std::uint64_t seed) {
    TextStyle style;
    style.seed = seed;
    style.line_comment_rate = 0.004;
    style.block_comment_rate = 0.002;
    style.trailing_comma_rate = 0.01;
    style.escaped_string_rate = 0.01;
    return style;
  }
};

// `value` as text, its first line at nesting `depth` (4 spaces per level).
std::string render_text(const Value& value, const TextStyle& style, int depth = 0);

}  // namespace zavrin::gen
