/*
 * Copies a label in one pass over its bytes, dropping what a display limited to the basic plane
 * cannot draw.
 */
#include "ui/pictographs.h"

namespace zavrin::ui {

std::string label_text(std::string_view text, bool bmp_only) {
  if (!bmp_only) return std::string(text);
  constexpr std::string_view kEmojiSelector = "\xEF\xB8\x8F";  // U+FE0F
  std::string shown;
  std::size_t i = 0;
  while (i < text.size()) {
    // A four-byte sequence is a character above U+FFFF.
    if ((static_cast<unsigned char>(text[i]) & 0xF8) == 0xF0 && i + 4 <= text.size()) {
      i += 4;
      if (text.substr(i, kEmojiSelector.size()) == kEmojiSelector) i += kEmojiSelector.size();
      // Only one blank goes with the pictograph: "📁 폴더" becomes "폴더".
      if (i < text.size() && text[i] == ' ') ++i;
      continue;
    }
    if (text.substr(i, kEmojiSelector.size()) == kEmojiSelector) {
      i += kEmojiSelector.size();
      continue;
    }
    // Multi-byte characters inside the plane pass through here unchanged, one byte per round.
    shown += text[i];
    ++i;
  }
  return shown;
}

}  // namespace zavrin::ui
