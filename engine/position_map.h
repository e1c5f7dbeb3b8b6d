// Maps offsets in a text that had spans cut out of it back to the text it
// was cut from, so that a parse error after comment removal can still name
// the line and column the user sees in the file.
//
// Only the cuts are stored (one entry each), not a table per byte: a 20 MB
// data file with a few thousand comments and trailing commas costs a few
// kilobytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace zavrin {

class PositionMap {
 public:
  // Records that `length` bytes of the source were left out just before
  // offset `at` of the output. Cuts arrive in increasing output order.
  void cut(std::size_t at, std::size_t length) {
    if (length == 0) return;
    std::size_t total = length + (cuts_.empty() ? 0 : cuts_.back().removed_so_far);
    if (!cuts_.empty() && cuts_.back().at == at) {
      cuts_.back().removed_so_far = total;
    } else {
      cuts_.push_back({at, total});
    }
  }

  // The source offset of output offset `at`. An offset right where a cut was
  // made maps to the first source byte after the cut.
  std::size_t to_source(std::size_t at) const {
    auto after = std::upper_bound(cuts_.begin(), cuts_.end(), at,
                                  [](std::size_t offset, const Cut& c) { return offset < c.at; });
    if (after == cuts_.begin()) return at;
    return at + std::prev(after)->removed_so_far;
  }

  bool empty() const { return cuts_.empty(); }

 private:
  struct Cut {
    std::size_t at;              // output offset the cut sits before
    std::size_t removed_so_far;  // source bytes removed up to and including this cut
  };
  std::vector<Cut> cuts_;
};

}  // namespace zavrin
