// The scalar comparison of the diff: its definition (normalise both values,
// then compare), and the form the walk uses on its hot path, normalising and
// comparing in one step without copying strings that normalisation would
// leave as they are.
#pragma once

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

// The same, with the cases that dominate a table (two small integers, two
// equal reals, two booleans, two identical strings) decided inline: the
// diff asks this for nearly every value it walks.
inline bool equal_after_normalising_fast(const Value& a, const Value& b) {
  if (a.kind() == b.kind()) {
    switch (a.kind()) {
      case Kind::Bool:
        return a.as_bool() == b.as_bool();
      case Kind::Integer:
        if (a.is_small_integer() && b.is_small_integer()) return a.as_int64() == b.as_int64();
        break;
      case Kind::Real:
        // NaN == NaN is for the general path.
        if (a.as_real() == b.as_real()) return true;
        break;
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
