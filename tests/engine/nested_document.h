// Deeply nested documents for the tests of depth, built without recursion
// so that only the code under test nests.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/value.h"

namespace zavrin::test {

// Nests `leaf` inside `depth` containers, alternating objects (holding it
// as "k") and arrays from the inside out: the innermost is an object.
inline Value nested(std::size_t depth, Value leaf) {
  Value value = std::move(leaf);
  for (std::size_t level = 0; level < depth; ++level) {
    if (level % 2 == 0) {
      Object object;
      object.set("k", std::move(value));
      value = Value::object(std::move(object));
    } else {
      Array items;
      items.push_back(std::move(value));
      value = Value::array(std::move(items));
    }
  }
  return value;
}

}  // namespace zavrin::test
