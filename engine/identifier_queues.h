// The items of one array grouped by identifier, for matching the items of
// another version of the array first-come, first-served: the first item
// asking for an identifier gets the first item queued under it, the next
// one the second, and so on.
//
// Each group is a queue of positions kept as a linked list through one
// vector; the identifiers sit back to back in one text and an
// open-addressing table finds their groups. So indexing a table of
// thousands of items allocates a handful of buffers, not one per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

class IdentifierQueues {
 public:
  // What take() and after() give when there is no position.
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct Group {
    std::uint32_t offset;  // of the identifier in text_
    std::uint32_t length;
    std::uint32_t head;  // next position to hand out, or kNone
    std::uint32_t tail;
  };

  // Queues `position` (below `array_size`, the size of the array being
  // indexed, the same on every call) under `identifier`.
  void add(std::string_view identifier, std::uint32_t position, std::size_t array_size) {
    if (slots_.empty()) start(array_size);
    std::uint32_t& slot = slot_of(identifier);
    if (slot == 0) {
      groups_.push_back({static_cast<std::uint32_t>(text_.size()),
                         static_cast<std::uint32_t>(identifier.size()), position, position});
      text_.append(identifier);
      slot = static_cast<std::uint32_t>(groups_.size());
      return;
    }
    Group& group = groups_[slot - 1];
    next_[group.tail] = position;
    group.tail = position;
  }

  // Removes and returns the first position queued under `identifier`, or
  // kNone when none is left.
  std::uint32_t take(std::string_view identifier) {
    if (slots_.empty()) return kNone;
    const std::uint32_t slot = slot_of(identifier);
    if (slot == 0) return kNone;
    Group& group = groups_[slot - 1];
    const std::uint32_t position = group.head;
    if (position != kNone) group.head = next_[position];
    return position;
  }

  // Groups in order of first appearance of their identifier; the positions
  // not taken yet of a group run from its head through after().
  const std::vector<Group>& groups() const { return groups_; }
  std::string_view identifier(const Group& group) const {
    return std::string_view(text_).substr(group.offset, group.length);
  }
  std::uint32_t after(std::uint32_t position) const { return next_[position]; }

 private:
  void start(std::size_t array_size);

  // The slot holding the group of `identifier` (group number + 1), or the
  // empty slot where it belongs.
  std::uint32_t& slot_of(std::string_view identifier) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(identifier)&mask;; i = (i + 1) & mask) {
      std::uint32_t& slot = slots_[i];
      if (slot == 0 || this->identifier(groups_[slot - 1]) == identifier) return slot;
    }
  }

  std::string text_;
  std::vector<Group> groups_;
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint32_t> next_;
};

}  // namespace zavrin
