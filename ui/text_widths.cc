/*
 * Adds up a text's width from cached widths, asking Tk about a character only when it first
 * occurs. Cached widths are never dropped, so the font must keep its settings while the object
 * lives.
 */
#include "ui/text_widths.h"

#include <utility>

#include "engine/utf8.h"

namespace zavrin::ui {

TextWidths::TextWidths(tk::Interp& interp, std::string font) : tk_(interp), font_(std::move(font)) {
  ascii_widths_.fill(-1);
}

int TextWidths::measure(std::string_view character) {
  return static_cast<int>(tk_.call_int({"font", "measure", font_, character}));
}

int TextWidths::width(std::string_view utf8) {
  int total = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      int& known = ascii_widths_[byte];
      // Zero is a possible width, hence the negative mark.
      if (known < 0) known = measure(utf8.substr(pos, 1));
      total += known;
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    char32_t c = utf8::decode(utf8, pos);
    // Every undecodable byte is a character of its own on the screen.
    if (c == utf8::kInvalid) c = 0x110000 + byte;
    // Keys for undecodable bytes lie above U+10FFFF: 0xFF becomes 0x1100FF, which no real
    // character uses.
    auto found = widths_.find(c);
    if (found == widths_.end()) found = widths_.emplace(c, measure(utf8.substr(start, pos - start))).first;
    total += found->second;
  }
  return total;
}

}  // namespace zavrin::ui
