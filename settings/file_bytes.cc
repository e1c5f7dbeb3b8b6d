/*
 * Reads a file through POSIX calls until end of file, and tests whether a path exists without
 * throwing.
 */
#include "settings/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zavrin {

FileBytes read_file_bytes(const std::filesystem::path& file) {
  FileBytes result;
  // Bytes read before an error are dropped, so a failed result never carries partial content.
  const auto fail = [&](int error) {
    result.error = "cannot read " + file.string() + ": " + std::strerror(error);
    result.bytes.clear();
    return result;
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fail(EISDIR);
  }
  // The size is only a reservation hint; if fstat failed, the zeroed info skips it.
  if (info.st_size > 0) result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int error = errno;
      ::close(fd);
      return fail(error);
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.ok = true;
  return result;
}

bool something_exists(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload returns false where the other would throw.
  return std::filesystem::exists(path, error);
}

}  // namespace zavrin
