// The scalar comparison of the diff, in the form the walk uses on its hot
// path: normalising and comparing in one step, without copying strings that
// normalisation would leave as they are.
#pragma once

#include <string>
#include <string_view>

#include "engine/value.h"

namespace zavrin {

// The normalised text of a string value: no-break spaces to spaces, CR LF to
// LF, white space trimmed at both ends.
std::string normalized_text(std::string_view text);

// scalars_equal(normalize_for_compare(a), normalize_for_compare(b)).
bool equal_after_normalising(const Value& a, const Value& b);

}  // namespace zavrin
