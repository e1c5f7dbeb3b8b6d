/*
 * Converts between paths and UTF-8 text by way of std::u8string, which std::filesystem takes as
 * UTF-8, whereas a plain std::string means the system's narrow encoding.
 */
#include "io/path_text.h"

namespace zavrin::io {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string generic_utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zavrin::io
