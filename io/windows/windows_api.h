// What io/'s Windows files share: the system's header, an owned handle and
// the one loop that writes a whole buffer. Only io/windows/ includes it;
// the layers above see the OS-neutral headers of io/.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string_view>

namespace zavrin::io::windows {

// An open handle, closed when it goes (a close that must be checked, after
// a write, goes through close() instead).
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle();
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release();
  // Closes now: 0, or the system's error code of the failed close (the
  // handle is gone either way).
  DWORD close();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Writes all of `bytes` to `handle`, again after short writes: 0, or the
// error code of the write that failed.
DWORD write_all(HANDLE handle, std::string_view bytes);

// The reparse points that are links (symbolic links and junctions), as
// opposed to the other kinds (cloud placeholders, deduplicated files),
// which stand for the file itself. `path` has FILE_ATTRIBUTE_REPARSE_POINT.
bool is_link(const wchar_t* path);

}  // namespace zavrin::io::windows
