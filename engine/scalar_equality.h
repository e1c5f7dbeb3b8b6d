// The scalar comparison of the diff: its definition (normalise both values,
// then compare), and the form the walk uses on its hot path, normalising and
// comparing in one step without copying strings that normalisation would
// leave as they are.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace zavrin {

// Strings: no-break spaces to spaces, CR LF to LF, white space trimmed at
// both ends. Other values come back as copies.
Value normalize_for_compare(const Value& value);

// The equality of the scalar comparison, on normalised values: numbers by
// exact value across integers and reals, true == 1, false == 0, NaN == NaN,
// null only with null, strings by code points, never across those groups.
bool scalars_equal(const Value& a, const Value& b);

// The normalised text of a string value: no-break spaces to spaces, CR LF to
// LF, white space trimmed at both ends.
std::string normalized_text(std::string_view text);

// scalars_equal(normalize_for_compare(a), normalize_for_compare(b)).
bool equal_after_normalising(const Value& a, const Value& b);

// The same, with the cases that dominate a table (two values of one kind
// other than big integers and strings that differ) decided inline: the
// diff asks this for nearly every value it walks.
inline bool equal_after_normalising_fast(const Value& a, const Value& b) {
  if (a.kind() == b.kind()) {
    switch (a.kind()) {
      case Kind::Null:
        return true;
      case Kind::Bool:
        return a.as_bool() == b.as_bool();
      case Kind::Integer:
        if (a.is_small_integer() && b.is_small_integer()) return a.as_int64() == b.as_int64();
        break;
      case Kind::Real:
        return a.as_real() == b.as_real() || (std::isnan(a.as_real()) && std::isnan(b.as_real()));
      case Kind::String:
        if (a.as_string() == b.as_string()) return true;
        break;
      default:
        break;
    }
  }
  return equal_after_normalising(a, b);
}

}  // namespace zavrin
