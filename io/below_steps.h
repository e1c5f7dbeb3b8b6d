// The parts of writing below a root that do not depend on the system: the
// names of a relative path, and the result that names what stands in the
// way. Both forms of write_below.cc use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/write_below.h"

namespace zavrin::io {

// The names of a "/"-separated relative path, in order ("a/b.json" ->
// {"a", "b.json"}); empty names are kept, for the caller to refuse.
std::vector<std::string> names_of(std::string_view rel);

// Blocked by `by`: the first `count` names of the path, "/"-joined.
BelowResult blocked(Blocker by, const std::vector<std::string>& names, std::size_t count);

}  // namespace zavrin::io
