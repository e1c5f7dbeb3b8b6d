// Paths are UTF-8 text everywhere in the program; these functions are the
// only place where that text becomes the operating system's form of a path
// and back (UTF-16 on Windows: io/windows/path_text.cc). No other code
// makes a path from narrow text: cmake/no_narrow_paths.h makes that a
// compile error.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zavrin::io {

// The path named by UTF-8 text.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The UTF-8 text of a path (also for messages), in the system's own
// separators.
std::string utf8_of(const std::filesystem::path& path);

// The UTF-8 text of a path with "/" between its parts on every system.
std::string generic_utf8_of(const std::filesystem::path& path);

}  // namespace zavrin::io
