// An exclusive advisory lock, so that two copies of the program (two
// windows, a window and a script) do not read, change and write one file at
// the same time.
//
// Lock a file that stays in place, not one that is replaced by an atomic
// write: the rename puts a new file under the name, and a lock on the old
// one would no longer exclude anyone. The lock is advisory: it keeps out
// only those who ask for it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace zavrin::io {

enum class LockWait {
  Wait,      // until whoever holds the lock lets go
  DontWait,  // fail at once (busy) when someone holds it
};

struct LockResult;

// Opens `path` (an empty file is created when there is none) and takes the
// exclusive lock on it. Every lock_file is its own holder, also within one
// process: a second lock_file of the same file waits or is busy. Closing
// other descriptors of the file (a read of it, say) keeps the lock.
LockResult lock_file(const std::filesystem::path& path, LockWait wait);

// Takes the exclusive lock on the folder itself, so that nothing is left
// behind in it (no lock file): the folder of a file that is replaced by
// atomic writes stays in place while the file does not. Waits at most
// `patience` for whoever holds it, then gives up as busy.
LockResult lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience);

// Holds the lock on an open file until it goes (or is moved from).
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = other.handle_;
      other.handle_ = kNoHandle;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return handle_ != kNoHandle; }
  // Lets go now; nothing when nothing is held.
  void release();

 private:
  friend LockResult lock_file(const std::filesystem::path& path, LockWait wait);
  friend LockResult lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience);

  // Takes the exclusive lock on the folder itself, so that nothing is left
  // behind in it (no lock file): the folder of a file that is replaced by
  // atomic writes stays in place while the file does not. Waits at most
  // `patience` for whoever holds it, then gives up as busy.
  LockResult lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience);
  static constexpr std::intptr_t kNoHandle = -1;
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  // The open file (a descriptor here, a handle on Windows).
  std::intptr_t handle_ = kNoHandle;
};

struct LockResult {
  FileLock lock;          // held when ok()
  bool busy = false;      // DontWait and someone else holds it
  std::error_code error;  // the file could not be opened or locked

  bool ok() const { return lock.held(); }
};

}  // namespace zavrin::io
