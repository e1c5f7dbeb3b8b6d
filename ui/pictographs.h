// The window's own labels begin with a pictograph ("📁 폴더 설정"). Tk 8.6
// on Windows draws a character outside the Basic Multilingual Plane as its
// two UTF-16 halves, two empty boxes (so does wine), so there those
// pictographs are left out of the labels, with the blank after them. The
// ones inside the plane (⚙) stay, without the emoji presentation selector
// U+FE0F, which would be one more box. Names and data are never changed.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::ui {

// `text` as a label shows it: unchanged unless `bmp_only`.
std::string label_text(std::string_view text, bool bmp_only);

}  // namespace zavrin::ui
