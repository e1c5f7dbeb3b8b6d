// Paths are UTF-8 text everywhere in the program; these two functions are
// the only place where that text becomes the operating system's form of a
// path and back, so a system with another native form (UTF-16 names on
// Windows) changes them and nothing else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zavrin::io {

// The path named by UTF-8 text.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The UTF-8 text of a path (also for messages).
std::string utf8_of(const std::filesystem::path& path);

}  // namespace zavrin::io
