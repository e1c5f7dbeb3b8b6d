/*
 * Gives a regular file's size, with 0 standing for any failure.
 */
#include "io/file_size.h"

#include <system_error>

namespace zavrin::io {

std::uint64_t file_size_hint(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return 0;
  // The file may vanish after the check above, so this call's error counts too.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace zavrin::io
