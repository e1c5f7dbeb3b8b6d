// The text of the scalars that are not strings, shared by the writer (in
// JSON's words) and the display forms (in the words change messages show),
// so that both lay numbers out the same way.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>

#include "engine/value.h"

namespace zavrin {

// The words of the scalars that have no digits.
struct ScalarWords {
  const char* null_word;
  const char* true_word;
  const char* false_word;
  const char* nan_word;
  const char* inf_word;
  const char* minus_inf_word;
};

inline constexpr ScalarWords kJsonWords = {"null", "true", "false", "NaN", "Infinity", "-Infinity"};
inline constexpr ScalarWords kDisplayWords = {"None", "True", "False", "nan", "inf", "-inf"};

// Appends a real by the rule of format_real (shortest round-trip digits,
// positional when 1e-4 <= |x| < 1e16), or the word of NaN and the
// infinities, without a temporary string.
void append_real(std::string& out, double value, const ScalarWords& words);

// Appends null, a boolean, an integer or a real. Strings and containers are
// left to the caller: every form writes them its own way. (Inline: the
// writer asks this for nearly every value of a table.)
inline void append_scalar(std::string& out, const Value& value, const ScalarWords& words) {
  switch (value.kind()) {
    case Kind::Null:
      out.append(words.null_word);
      break;
    case Kind::Bool:
      out.append(value.as_bool() ? words.true_word : words.false_word);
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
      append_real(out, value.as_real(), words);
      break;
    case Kind::String:
    case Kind::Array:
    case Kind::Object:
      break;
  }
}

}  // namespace zavrin
