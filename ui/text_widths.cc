#include "ui/text_widths.h"

#include <utility>

#include "engine/utf8.h"

namespace zavrin::ui {

TextWidths::TextWidths(tk::Interp& interp, std::string font) : tk_(interp), font_(std::move(font)) {}

int TextWidths::width(std::string_view utf8) {
  int total = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    char32_t c = utf8::decode(utf8, pos);
    // Every undecodable byte is a character of its own on the screen.
    if (c == utf8::kInvalid) c = 0x110000 + static_cast<unsigned char>(utf8[start]);
    auto found = widths_.find(c);
    if (found == widths_.end()) {
      const int measured =
          static_cast<int>(tk_.call_int({"font", "measure", font_, utf8.substr(start, pos - start)}));
      found = widths_.emplace(c, measured).first;
    }
    total += found->second;
  }
  return total;
}

}  // namespace zavrin::ui
