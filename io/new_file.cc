/*
 * Creates a file under a name not yet taken, writes its bytes and reports the outcome. The
 * exclusive open decides whether the name is free; from then on the file is this call's own, so a
 * later failure may delete it. The first error among write, sync and close is the one reported.
 */
#include "io/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/posix_fd.h"

namespace zavrin::io {

NewFileResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                             Durability durability) {
  NewFileResult result;
  // O_EXCL also refuses a dangling link, so nothing a link points at is
  // ever created or written through it.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) {
      result.outcome = NewFileOutcome::NameTaken;
    } else {
      result.error = std::error_code(error, std::generic_category());
    }
    return result;
  }
  int error = posix::write_all(fd, bytes);
  if (error == 0 && durability == Durability::Sync && ::fsync(fd) != 0) error = errno;
  // Closed even after a failed write; the earlier error is kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    result.error = std::error_code(error, std::generic_category());
    return result;
  }
  if (durability == Durability::Sync) posix::sync_folder(path.parent_path());
  result.outcome = NewFileOutcome::Created;
  return result;
}

}  // namespace zavrin::io
