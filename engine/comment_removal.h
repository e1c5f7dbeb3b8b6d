// The two text passes that make hand-edited data files readable as JSON:
// comment removal, then trailing-comma removal. Both leave the inside of
// string literals alone (a backslash and the next character go together; a
// literal ends at the next unescaped quote, or runs to the end of the text).
#pragma once

#include <string>
#include <string_view>

#include "engine/position_map.h"

namespace zavrin {

enum class TextPass {
  // Outside literals, "/*" up to the nearest "*/" and "//" up to (not
  // including) the next LF go; a "/*" that never closes stays.
  Comments,
  // Outside literals, a comma followed by white space (the full set of
  // utf8::is_white_space) and then ']' or '}' goes with that white space.
  TrailingCommas,
};

// Runs one pass over `text`. Returns `text` itself when nothing is cut;
// otherwise the result, built in `storage` (which must not be the buffer
// `text` views). Every cut is recorded in `map`.
std::string_view run_text_pass(std::string_view text, TextPass pass, std::string& storage, PositionMap& map);

// Removes block and line comments outside string literals.
std::string remove_comments(std::string_view text);

// Removes a comma that is followed only by white space and then ']' or '}',
// outside string literals.
std::string remove_trailing_commas(std::string_view text);

}  // namespace zavrin
