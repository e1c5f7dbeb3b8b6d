// The size of a file, as a hint for planning work: never an error.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zavrin::io {

// The bytes of the regular file at `path`, links followed; 0 when there is
// nothing there, it is no regular file or it cannot be examined.
std::uint64_t file_size_hint(const std::filesystem::path& path);

}  // namespace zavrin::io
