/*
 * Splits text at line feeds and joins lines with CR LF. A CR before a line feed stays in the split
 * line.
 */
#include "tests/support/text_lines.h"

namespace zavrin::test {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // Steps over the break: for "a\n" start becomes 2, the size, so no empty last line follows.
    start = end + 1;
  }
  return lines;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace zavrin::test
