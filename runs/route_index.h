// The routes of one path's change records as a tree of segments: each node
// is one route, its parent the route one segment shorter. Two routes are
// nested exactly when one node lies on the other's way to the root, which
// is what the conflict view asks, for every record, in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/route_shape.h"

namespace zavrin {

class RouteIndex {
 public:
  static constexpr std::uint32_t kRoot = 0;  // the whole document: no segment
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  RouteIndex();

  // The node of route number `route` of `shapes` (text `route_text`),
  // made with its missing ancestors when it is new.
  std::uint32_t insert(const RouteShapes& shapes, std::size_t route, std::string_view route_text);

  // Where a route meets the tree: its deepest node, and whether that node
  // is the route itself (false: the route lies below it, off the tree).
  struct Place {
    std::uint32_t node = kRoot;
    bool exact = false;
  };
  Place find(const RouteShapes& shapes, std::size_t route, std::string_view route_text) const;

  std::size_t size() const { return nodes_.size(); }
  std::uint32_t parent(std::uint32_t id) const { return nodes_[id].parent; }
  bool is_item(std::uint32_t id) const { return (nodes_[id].length & kItemBit) != 0; }
  // The node's segment as in the route text, separator included.
  std::string_view segment(std::uint32_t id) const {
    return std::string_view(text_).substr(nodes_[id].offset, nodes_[id].length & ~kItemBit);
  }
  // The node's segments from the top, the route's way down.
  std::vector<std::uint32_t> way_down(std::uint32_t id) const;
  // The route text of a node.
  std::string route_text(std::uint32_t id) const;

 private:
  static constexpr std::uint32_t kItemBit = 0x80000000u;

  // 16 bytes a node: the analysis makes one for most of its records.
  struct Node {
    std::uint32_t parent = kNone;
    std::uint32_t offset = 0;  // of the segment in text_
    std::uint32_t length = 0;  // of the segment, kItemBit for an item
    std::uint32_t hash = 0;
  };

  std::uint32_t child(std::uint32_t parent, const RouteSegment& segment, std::uint32_t hash) const;
  void grow();

  std::vector<Node> nodes_;
  std::string text_;                  // every node's segment, one after the other
  std::vector<std::uint32_t> slots_;  // open addressing over nodes_, kNone when free

  // The way of the route inserted last: consecutive records of one walk
  // mostly share their first segments, which are then not looked up again.
  std::string last_text_;
  std::vector<std::uint32_t> last_ends_;   // packed, as in RouteShapes
  std::vector<std::uint32_t> last_nodes_;  // the node of each of its segments
};

}  // namespace zavrin
