// A walk over a value and everything inside it, in document order, for the
// passes that turn a document into text. It keeps its own stack instead of
// recursing, so a document nested as deep as the readers allow never
// depends on the stack of the thread that walks it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace zavrin {

// Calls on `visitor`, in document order:
//  - bool enter(const Value& value, std::size_t depth): for `top`, then for
//    every element and member value reached. `depth` is the number of
//    containers around `value`. Returns true to walk into `value`, which
//    must then be a container; false passes over it.
//  - void item(std::size_t index, std::size_t depth): before the element
//    at `index` of an array walked into;
//  - void member(std::string_view key, std::size_t index, std::size_t depth):
//    before the value of the member at `index` of an object walked into.
//    For both, `depth` counts the containers around the element, its own
//    container included.
//  - void leave(const Value& container, std::size_t depth): after the last
//    element of a container walked into, with the depth it was entered at.
template <typename Visitor>
void walk_value(const Value& top, Visitor& visitor) {
  if (!visitor.enter(top, 0)) return;
  // One open container; `next` is the index of its next element, `count`
  // the number of its elements (taken once, not at every step).
  struct Frame {
    const Value* container;
    std::size_t next;
    std::size_t count;
  };
  const auto count_of = [](const Value& container) {
    return container.is_array() ? container.as_array().size() : container.as_object().size();
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&top, 0, count_of(top)});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Value& container = *frame.container;
    const std::size_t depth = stack.size();
    if (frame.next == frame.count) {
      stack.pop_back();
      visitor.leave(container, depth - 1);
      continue;
    }
    const std::size_t index = frame.next++;
    const Value* element;
    if (container.is_array()) {
      visitor.item(index, depth);
      element = &container.as_array()[index];
    } else {
      const Member& member = container.as_object().members()[index];
      visitor.member(member.first.view(), index, depth);
      element = &member.second;
    }
    if (visitor.enter(*element, depth)) stack.push_back(Frame{element, 0, count_of(*element)});
  }
}

}  // namespace zavrin
