// Reading JSON text into the value model.
//
// Two modes share one parser:
//  - Lenient (game data files): RFC 8259 plus raw control characters inside
//    strings and the words NaN, Infinity and -Infinity. The text has already
//    gone through comment and trailing-comma removal (see load.h).
//  - Strict (the merge settings file): RFC 8259 plus NaN, Infinity and
//    -Infinity; control characters inside strings are errors.
// Both reject documents nested deeper than kMaxNesting levels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/read_error.h"
#include "engine/value.h"

namespace zavrin {

enum class ReadMode { Lenient, Strict };

// A top-level array or object is level 1.
inline constexpr std::size_t kMaxNesting = 1000;

// Every error of a reading has a place: line and column are at least 1.
struct ReadResult {
  Value value;
  ReadError error;  // kind None when the reading succeeded

  bool ok() const { return error.kind == ReadErrorKind::None; }
};

// Reads complete text (already UTF-8 and with LF line ends) in `mode`.
// Positions in errors refer to `text` itself. A lenient reading gives a
// document (one arena, see value.h), a strict one a value on the heap.
ReadResult parse_json(std::string_view text, ReadMode mode);

// The whole strict pipeline on the bytes of a file: UTF-8 check (a byte-order
// mark is a parse error), CR LF / CR to LF, parse in strict mode.
ReadResult read_strict_bytes(std::string_view bytes);

}  // namespace zavrin
