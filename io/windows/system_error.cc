/*
 * Turns Windows error codes into std::error_code. A code first goes through one table of errno
 * counterparts; if it is listed there, the generic category carries it, otherwise the Windows
 * category keeps the raw code and asks the system for its text when a message is wanted. The
 * not-found test uses the same table, so both always agree.
 */
#include "io/windows/system_error.h"

#include <cerrno>
#include <string>

#include "io/windows/wide_text.h"

namespace zavrin::io::windows {
namespace {

class WindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast;
    // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "Windows error " + std::to_string(code);
    std::wstring_view message(text, length);
    // The system's texts end in a line break.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
      message.remove_suffix(1);
    }
    // Converted before LocalFree, because message only views the system's buffer.
    std::string utf8 = utf8_from_wide(message);
    LocalFree(text);
    return utf8;
  }
};

// Error categories compare by address, so every code must share this one instance.
const WindowsCategory& windows_category() {
  static const WindowsCategory category;
  return category;
}

int posix_counterpart(DWORD code) {
  switch (code) {
    // Each code in this group also makes means_not_found true, so adding one changes which
    // failures callers take for a missing entry.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return 0;
  }
}

}  // namespace

std::error_code error_from(DWORD code) {
  if (const int posix = posix_counterpart(code)) return std::error_code(posix, std::generic_category());
  return std::error_code(static_cast<int>(code), windows_category());
}

std::error_code last_error() { return error_from(GetLastError()); }

bool means_not_found(DWORD code) { return posix_counterpart(code) == ENOENT; }

}  // namespace zavrin::io::windows
