#include "io/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "io/posix_fd.h"

namespace zavrin::io {

// flock, not fcntl record locks: those belong to the process, so a second
// lock in the same process would be granted and any close of the file by
// the process (a read of it) would drop the lock.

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

LockResult lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  LockResult result;
  posix::Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.is_open()) {
    result.error = std::error_code(errno, std::generic_category());
    return result;
  }
  // Polled rather than waited for: a blocking flock cannot be given a time
  // limit, and a holder that hangs must not hang this program too.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  constexpr auto kPause = std::chrono::milliseconds(20);
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      result.error = std::error_code(errno, std::generic_category());
      return result;
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      result.busy = true;
      return result;
    }
    std::this_thread::sleep_for(kPause);
  }
  result.lock = FileLock(fd.release());
  return result;
}

}  // namespace zavrin::io
