// The identifier of an array item, written into a caller's buffer so that a
// walk over a table reuses one string for every item.
#pragma once

#include <string>

#include "engine/value.h"

namespace zavrin {

// Appends the identifier of `item` to `out` and returns true, or leaves `out`
// as it is and returns false when the item has none. get_identifier gives
// the same text.
bool append_identifier(const Value& item, std::string& out);

}  // namespace zavrin
