#include "io/file_lock.h"

#include <thread>

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {
namespace {

// Byte-range locks on Windows are mandatory: a locked range cannot be read
// through any other handle. The lock is taken on one byte far beyond any
// content, so that reading the file (through another handle, as read_file
// does) still works while others who ask for the lock are kept out.
constexpr DWORD kLockedOffsetHigh = 0x7FFFFFFF;

}  // namespace

void FileLock::release() {
  if (handle_ == kNoHandle) return;
  // Closing the handle lets go of the lock.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

LockResult lock_file(const std::filesystem::path& path, LockWait wait) {
  LockResult result;
  // Others may open, replace and delete the file while it is locked, as on
  // the other systems; the lock belongs to this handle alone, so a second
  // lock_file in this process is a holder of its own.
  windows::Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_open()) {
    result.error = windows::last_error();
    return result;
  }
  OVERLAPPED range{};
  range.OffsetHigh = kLockedOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::DontWait ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  if (!LockFileEx(file.get(), flags, 0, 1, 0, &range)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      result.busy = true;
    } else {
      result.error = windows::error_from(error);
    }
    return result;
  }
  result.lock = FileLock(reinterpret_cast<std::intptr_t>(file.release()));
  return result;
}

}  // namespace zavrin::io

namespace zavrin::io {

LockResult lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
  LockResult result;
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(u8".") : folder;
  // A folder takes no byte-range locks. The holder opens it for adding
  // files and shares every other kind of access: a second holder, who asks
  // for the same, meets a sharing violation, while listing the folder,
  // making, reading and replacing files in it, and holding it as a
  // process's working directory stay open to all. The system lets go when
  // the handle closes, also when the holder dies.
  const auto give_up = std::chrono::steady_clock::now() + patience;
  constexpr auto kPause = std::chrono::milliseconds(20);
  for (;;) {
    windows::Handle handle(CreateFileW(path.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.is_open()) {
      result.lock = FileLock(reinterpret_cast<std::intptr_t>(handle.release()));
      return result;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION) {
      result.error = windows::error_from(error);
      return result;
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      result.busy = true;
      return result;
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace zavrin::io
