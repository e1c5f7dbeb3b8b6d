/*
 * Identifies a file by its device and inode numbers, taken from stat or lstat as the caller asks.
 */
#include "io/file_identity.h"

#include <sys/stat.h>

#include <cerrno>

namespace zavrin::io {

IdentityResult identity_of(const std::filesystem::path& path, Links links) {
  IdentityResult result;
  struct stat info {};
  const int status = links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (status != 0) {
    result.error = std::error_code(errno, std::generic_category());
    return result;
  }
  // Inode numbers repeat from one device to another, so both are needed.
  result.identity.device = static_cast<std::uint64_t>(info.st_dev);
  result.identity.file = static_cast<std::uint64_t>(info.st_ino);
  return result;
}

}  // namespace zavrin::io
