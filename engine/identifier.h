// The identifier of an array item ("Key", "id"/"ID", "name"/"Name"), by
// which the diff matches the items of two versions of a table.
#pragma once

#include <optional>
#include <string>

#include "engine/value.h"

namespace zavrin {

// Appends the identifier of `item` to `out` and returns true, or leaves `out`
// as it is and returns false when the item has none. The buffer is the
// caller's so that a walk over a table reuses one string for every item.
bool append_identifier(const Value& item, std::string& out);

// The same text as a string of its own, or nothing.
std::optional<std::string> get_identifier(const Value& item);

}  // namespace zavrin
