// Where the segments of routes end, as the diff walk built them. A route's
// text alone cannot be split again: keys are not escaped, so a key holding
// "/" or "[" reads like a deeper route. The walk knows each segment as it
// appends it, and this is where it leaves that knowledge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zavrin {

// One segment of a route: a member (its key, after a "/" unless the route
// was empty before it) or an array item ("[ID:X]" or "[Index:i]").
struct RouteSegment {
  std::string_view text;  // the segment's part of the route text, separator included
  bool item = false;
  // A member met below a non-empty route: its text begins with the "/".
  bool has_separator = false;

  // A member's key: the text without its separator.
  std::string_view key() const { return has_separator ? text.substr(1) : text; }
};

// The shapes of many routes in one flat store: per route, the end offset of
// each segment in the route's text, with a bit for an item segment.
class RouteShapes {
 public:
  void clear() {
    packed_.clear();
    starts_.assign(1, 0);
  }
  std::size_t size() const { return starts_.size() - 1; }

  // Appends the shape whose packed ends are `packed` (see pack()).
  void add(const std::vector<std::uint32_t>& packed) {
    packed_.insert(packed_.end(), packed.begin(), packed.end());
    starts_.push_back(static_cast<std::uint32_t>(packed_.size()));
  }

  std::size_t segment_count(std::size_t route) const { return starts_[route + 1] - starts_[route]; }

  // The n-th segment of route number `route`, whose text is `route_text`.
  RouteSegment segment(std::size_t route, std::size_t n, std::string_view route_text) const {
    const std::uint32_t* ends = packed_.data() + starts_[route];
    const std::size_t begin = n == 0 ? 0 : ends[n - 1] >> 1;
    const std::size_t end = ends[n] >> 1;
    RouteSegment segment;
    segment.text = route_text.substr(begin, end - begin);
    segment.item = (ends[n] & 1) != 0;
    segment.has_separator = !segment.item && begin != 0;
    return segment;
  }

  // The packed end of the n-th segment (see pack()).
  std::uint32_t packed_end(std::size_t route, std::size_t n) const { return packed_[starts_[route] + n]; }

  static std::uint32_t pack(std::size_t end, bool item) {
    return static_cast<std::uint32_t>(end << 1) | (item ? 1u : 0u);
  }

 private:
  std::vector<std::uint32_t> packed_;
  std::vector<std::uint32_t> starts_ = {0};
};

}  // namespace zavrin
