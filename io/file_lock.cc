#include "io/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "io/posix_fd.h"

namespace zavrin::io {

// flock, not fcntl record locks: those belong to the process, so a second
// lock in the same process would be granted and any close of the file by
// the process (a read of it) would drop the lock.

FileLock::~FileLock() { release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

void FileLock::release() {
  if (handle_ == kNoHandle) return;
  // Closing the last descriptor of the open file lets go of the lock.
  ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

LockResult lock_file(const std::filesystem::path& path, LockWait wait) {
  LockResult result;
  posix::Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.is_open()) {
    result.error = std::error_code(errno, std::generic_category());
    return result;
  }
  const int operation = LOCK_EX | (wait == LockWait::DontWait ? LOCK_NB : 0);
  while (::flock(fd.get(), operation) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      result.busy = true;
    } else {
      result.error = std::error_code(errno, std::generic_category());
    }
    return result;
  }
  result.lock = FileLock(fd.release());
  return result;
}

}  // namespace zavrin::io
