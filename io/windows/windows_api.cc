/*
 * Owns Windows handles, writes whole buffers and tells links from other reparse points. Closing
 * and move assignment both pass through release(), which empties the object as it gives the handle
 * up, so one handle has one owner.
 */
#include "io/windows/windows_api.h"

#include <algorithm>

namespace zavrin::io::windows {

Handle::~Handle() { close(); }

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

HANDLE Handle::release() {
  HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  return handle;
}

DWORD Handle::close() {
  if (!is_open()) return 0;
  // release() runs before CloseHandle, so even after a failed close the destructor finds nothing
  // to close again.
  return CloseHandle(release()) ? 0 : GetLastError();
}

DWORD write_all(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count; large buffers go in slices.
    const DWORD slice = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, slice, &written, nullptr)) return GetLastError();
    // A write that succeeds with zero bytes would leave `done` unchanged and the loop endless.
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return 0;
}

bool is_link(const wchar_t* path) {
  WIN32_FIND_DATAW data{};
  HANDLE found = FindFirstFileExW(path, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) return false;
  // A search handle needs FindClose; CloseHandle, and so Handle, does not fit it.
  FindClose(found);
  // For a reparse point the find data carries its tag.
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

}  // namespace zavrin::io::windows
