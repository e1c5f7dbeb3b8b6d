#include "runs/route_index.h"

#include <algorithm>
#include <functional>

namespace zavrin {
namespace {

std::size_t segment_hash(std::uint32_t parent, const RouteSegment& segment) {
  std::size_t hash = std::hash<std::string_view>{}(segment.text);
  hash ^= (static_cast<std::size_t>(parent) << 1 | (segment.item ? 1u : 0u)) + 0x9E3779B97F4A7C15ull +
          (hash << 6) + (hash >> 2);
  return hash;
}

}  // namespace

RouteIndex::RouteIndex() : slots_(16, kNone) { nodes_.emplace_back(); }

std::uint32_t RouteIndex::child(std::uint32_t parent, const RouteSegment& segment, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t id = slots_[slot];
    if (id == kNone) return kNone;
    const Node& node = nodes_[id];
    if (node.hash == hash && node.parent == parent && node.item == segment.item &&
        node.segment == segment.text)
      return id;
  }
}

void RouteIndex::grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, kNone);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t id = 1; id < nodes_.size(); ++id) {
    std::size_t slot = nodes_[id].hash & mask;
    while (slots[slot] != kNone) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  slots_ = std::move(slots);
}

std::uint32_t RouteIndex::insert(const RouteShapes& shapes, std::size_t route, std::string_view route_text) {
  std::uint32_t at = kRoot;
  const std::size_t count = shapes.segment_count(route);
  for (std::size_t n = 0; n < count; ++n) {
    const RouteSegment segment = shapes.segment(route, n, route_text);
    const std::size_t hash = segment_hash(at, segment);
    std::uint32_t next = child(at, segment, hash);
    if (next == kNone) {
      // At most half full, so that a probe ends soon.
      if ((nodes_.size() + 1) * 2 > slots_.size()) grow();
      next = static_cast<std::uint32_t>(nodes_.size());
      Node& made = nodes_.emplace_back();
      made.parent = at;
      made.depth = nodes_[at].depth + 1;
      made.item = segment.item;
      made.segment = std::string(segment.text);
      made.hash = hash;
      const std::size_t mask = slots_.size() - 1;
      std::size_t slot = hash & mask;
      while (slots_[slot] != kNone) slot = (slot + 1) & mask;
      slots_[slot] = next;
    }
    at = next;
  }
  return at;
}

RouteIndex::Place RouteIndex::find(const RouteShapes& shapes, std::size_t route,
                                   std::string_view route_text) const {
  Place place;
  const std::size_t count = shapes.segment_count(route);
  for (std::size_t n = 0; n < count; ++n) {
    const RouteSegment segment = shapes.segment(route, n, route_text);
    const std::uint32_t next = child(place.node, segment, segment_hash(place.node, segment));
    if (next == kNone) return place;
    place.node = next;
  }
  place.exact = true;
  return place;
}

std::vector<std::uint32_t> RouteIndex::way_down(std::uint32_t id) const {
  std::vector<std::uint32_t> way;
  for (std::uint32_t at = id; at != kRoot; at = nodes_[at].parent) way.push_back(at);
  std::reverse(way.begin(), way.end());
  return way;
}

std::string RouteIndex::route_text(std::uint32_t id) const {
  std::string text;
  for (std::uint32_t at : way_down(id)) text += nodes_[at].segment;
  return text;
}

}  // namespace zavrin
