/*
 * Keeps routes as a tree of segments in which routes with a common beginning share nodes. An
 * open-addressed table leads from a parent and a segment to a node id, while the segment texts lie
 * end to end in one string. insert walks down from the root and makes the missing nodes; find
 * takes the same walk without making any, and way_down and route_text climb back through the
 * parents. No node is ever removed, so an id stays valid while the index grows.
 */
#include "runs/route_index.h"

#include <algorithm>
#include <functional>

namespace zavrin {
namespace {

// Parent and kind share one number: parent 3 gives 7 for an item and 6 otherwise. The final shift
// brings high bits down, since the slot is taken from the low ones. Collisions are harmless
// because child compares the segment itself.
std::uint32_t segment_hash(std::uint32_t parent, const RouteSegment& segment) {
  std::uint64_t hash = std::hash<std::string_view>{}(segment.text);
  hash ^= ((static_cast<std::uint64_t>(parent) << 1) | (segment.item ? 1u : 0u)) * 0x9E3779B97F4A7C15ull;
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace

// The slot count must stay a power of two for the mask to work. The first node is the root, which
// is never entered in the table.
RouteIndex::RouteIndex() : slots_(16, kNone) { nodes_.emplace_back(); }

std::uint32_t RouteIndex::child(std::uint32_t parent, const RouteSegment& segment, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends because insert keeps free slots in the table.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t id = slots_[slot];
    if (id == kNone) return kNone;
    const Node& node = nodes_[id];
    if (node.hash == hash && node.parent == parent && is_item(id) == segment.item &&
        this->segment(id) == segment.text)
      return id;
  }
}

void RouteIndex::grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, kNone);
  const std::size_t mask = slots.size() - 1;
  // Starts after the root. The stored hashes are reused, and no comparison is needed since the
  // nodes are all distinct.
  for (std::uint32_t id = 1; id < nodes_.size(); ++id) {
    std::size_t slot = nodes_[id].hash & mask;
    while (slots[slot] != kNone) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  slots_ = std::move(slots);
}

std::uint32_t RouteIndex::insert(const RouteShapes& shapes, std::size_t route, std::string_view route_text) {
  const std::size_t count = shapes.segment_count(route);
  // The segments this route shares with the last one: the same ends and
  // kinds, over the same text.
  std::size_t n = 0;
  std::uint32_t at = kRoot;
  std::size_t begin = 0;
  while (n < count && n < last_ends_.size() && shapes.packed_end(route, n) == last_ends_[n]) {
    const std::size_t end = last_ends_[n] >> 1;
    // Checked before substr, which throws when its start lies past the end of the text.
    if (end > route_text.size() || end > last_text_.size() ||
        route_text.substr(begin, end - begin) != std::string_view(last_text_).substr(begin, end - begin))
      break;
    at = last_nodes_[n];
    begin = end;
    ++n;
  }
  // Cut back to the shared part; the loop below appends the rest, so both lists describe this
  // route for the next call.
  last_ends_.resize(n);
  last_nodes_.resize(n);

  for (; n < count; ++n) {
    const RouteSegment segment = shapes.segment(route, n, route_text);
    const std::uint32_t hash = segment_hash(at, segment);
    std::uint32_t next = child(at, segment, hash);
    // With 16 slots, the table doubles just before the ninth node is made, the root included.
    if (next == kNone) {
      // At most half full, so that a probe ends soon.
      if ((nodes_.size() + 1) * 2 > slots_.size()) grow();
      next = static_cast<std::uint32_t>(nodes_.size());
      Node& made = nodes_.emplace_back();
      made.parent = at;
      made.offset = static_cast<std::uint32_t>(text_.size());
      made.length = static_cast<std::uint32_t>(segment.text.size()) | (segment.item ? kItemBit : 0u);
      made.hash = hash;
      text_.append(segment.text);
      // Taken after grow, which may have changed the table's size.
      const std::size_t mask = slots_.size() - 1;
      std::size_t slot = hash & mask;
      while (slots_[slot] != kNone) slot = (slot + 1) & mask;
      slots_[slot] = next;
    }
    at = next;
    last_ends_.push_back(shapes.packed_end(route, n));
    last_nodes_.push_back(at);
  }
  last_text_.assign(route_text);
  return at;
}

RouteIndex::Place RouteIndex::find(const RouteShapes& shapes, std::size_t route,
                                   std::string_view route_text) const {
  Place place;
  const std::size_t count = shapes.segment_count(route);
  for (std::size_t n = 0; n < count; ++n) {
    const RouteSegment segment = shapes.segment(route, n, route_text);
    const std::uint32_t next = child(place.node, segment, segment_hash(place.node, segment));
    // Stops at the deepest stored node: if only two of three segments are known, the place is the
    // second one's node.
    if (next == kNone) return place;
    place.node = next;
  }
  place.exact = true;
  return place;
}

// Climbing yields the deepest node first, hence the reversal. The root is left out, so its own way
// is empty.
std::vector<std::uint32_t> RouteIndex::way_down(std::uint32_t id) const {
  std::vector<std::uint32_t> way;
  for (std::uint32_t at = id; at != kRoot; at = nodes_[at].parent) way.push_back(at);
  std::reverse(way.begin(), way.end());
  return way;
}

std::string RouteIndex::route_text(std::uint32_t id) const {
  std::string text;
  for (std::uint32_t at : way_down(id)) text += segment(at);
  return text;
}

}  // namespace zavrin
