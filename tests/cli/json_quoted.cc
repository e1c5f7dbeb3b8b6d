// Shared by the browser driver and the tests' scripts on every system, also
// where no browser is driven.
#include <cstdio>
#include <string>

#include "tests/cli/headless_browser.h"

namespace zavrin::test {

std::string json_quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace zavrin::test
