#include "io/path_text.h"

#include "io/windows/wide_text.h"

namespace zavrin::io {

// A path holds UTF-16 here; the conversions are io/windows/wide_text.h's,
// exact in both directions.

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(windows::wide_from_utf8(utf8));
}

std::string utf8_of(const std::filesystem::path& path) { return windows::utf8_from_wide(path.native()); }

std::string generic_utf8_of(const std::filesystem::path& path) {
  return windows::utf8_from_wide(path.generic_wstring());
}

}  // namespace zavrin::io
