/*
 * Reads a regular file into a string and sorts failures into kinds. read_file opens the path,
 * checks the kind on the open descriptor, then reads to the end of the file. Its failures leave
 * through one helper, which empties the bytes and records the kind, the path and the system's
 * cause if there is one.
 */
#include "io/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "io/path_text.h"
#include "io/posix_fd.h"

namespace zavrin::io {

std::string FileError::reason() const {
  if (kind == FileErrorKind::NotRegularFile) return std::string(kNotRegularFileReason);
  if (kind == FileErrorKind::OutOfMemory) return std::string(kOutOfMemoryReason);
  return cause ? cause.message() : std::string();
}

std::string FileError::text() const { return "cannot read " + utf8_of(path) + ": " + reason(); }

FileBytes read_file(const std::filesystem::path& file) {
  FileBytes result;
  const auto fail = [&](FileErrorKind kind, int error) {
    result.bytes.clear();
    result.error.kind = kind;
    result.error.path = file;
    if (error != 0) result.error.cause = std::error_code(error, std::generic_category());
    return std::move(result);
  };

  // Without O_NONBLOCK, opening a pipe that nobody writes to would wait
  // until someone does; the kind is checked before anything is read.
  posix::Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.is_open()) {
    // Saved first, because the stat below may overwrite errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return fail(FileErrorKind::NotFound, error);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      return fail(FileErrorKind::IsDirectory, error);
    return fail(FileErrorKind::CannotOpen, error);
  }
  struct stat info {};
  // Asked of the descriptor, not the path, so the answer holds for the very file being read even
  // if the name is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return fail(FileErrorKind::CannotRead, errno);
  if (S_ISDIR(info.st_mode)) return fail(FileErrorKind::IsDirectory, EISDIR);
  if (!S_ISREG(info.st_mode)) return fail(FileErrorKind::NotRegularFile, 0);
  // Reads go on without the flag: some file systems (network ones) honour
  // it on regular files too and answer "try again" instead of waiting.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(FileErrorKind::CannotRead, errno);
  }

  try {
    // The size only saves regrowth. The loop runs until read returns 0, so a file that has grown,
    // or one that reports size 0, still comes in whole.
    if (info.st_size > 0) result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(FileErrorKind::CannotRead, errno);
      }
      if (n == 0) break;
      result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    // Gives the large buffer back; the clear() in fail would usually keep its capacity.
    result.bytes = std::string();
    return fail(FileErrorKind::OutOfMemory, 0);
  } catch (const std::length_error&) {
    // reserve and append throw this instead of bad_alloc when the length would pass max_size().
    result.bytes = std::string();
    return fail(FileErrorKind::OutOfMemory, 0);
  }
  return result;
}

}  // namespace zavrin::io
