// The width in pixels that one of the window's fonts gives a text, for
// sizing the list columns to their widest row.
//
// Tk measures every text anew (some tens of microseconds a call), too slow
// for the thousands of rows of a big workspace at every search. Tk adds up
// the advance widths of the characters without kerning, so a text's width
// is the sum of its characters' widths, each measured once.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/tk/interp.h"

namespace zavrin::ui {

class TextWidths {
 public:
  // `font`: a named font that outlives this object.
  TextWidths(tk::Interp& interp, std::string font);

  int width(std::string_view utf8);

 private:
  int measure(std::string_view character);

  tk::Interp& tk_;
  tk::Word font_;
  // Most of a file path is ASCII: those widths by byte, -1 until measured.
  std::array<int, 128> ascii_widths_;
  std::unordered_map<char32_t, int> widths_;  // the other code points
};

}  // namespace zavrin::ui
