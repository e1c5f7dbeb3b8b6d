/*
 * Gives the Windows answers to what the tests ask about unusual files. Where the machine decides,
 * a probe tries the thing once in a scratch folder and keeps the outcome for the rest of the run;
 * where the platform decides, the answer is fixed. The remaining functions put marks and times on
 * real files.
 */
#include "tests/support/special_files.h"

#include <windows.h>

#include <system_error>

#include "tests/support/temp_folder.h"

namespace zavrin::test {

bool can_make_links() {
  // Making a link takes a right that not every account has, so only trying tells. A dangling link
  // is enough: its target need not exist.
  static const bool possible = [] {
    TempFolder folder;
    std::error_code error;
    std::filesystem::create_symlink(u8"nowhere", folder / u8"link", error);
    return !error;
  }();
  return possible;
}

// Named pipes live in their own name space (\\.\pipe\), never in a folder.
bool have_fifos() { return false; }

bool make_fifo(const std::filesystem::path& /*path*/) { return false; }

void set_kept_mark(const std::filesystem::path& path) {
  SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_HIDDEN);
}

bool has_kept_mark(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The failure value has all bits set, the hidden one included, so without the first test a
  // missing file would count as marked.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

const char* endless_device() { return "NUL"; }

const char* null_device() { return "NUL"; }

std::vector<std::filesystem::path> names_that_are_no_text() {
  // NTFS takes any 16-bit units: a lone high and a lone low surrogate.
  static const bool possible = [] {
    TempFolder folder;
    std::error_code error;
    std::filesystem::create_directory(folder.path() / std::wstring(L"bad\xD800"), error);
    return !error;
  }();
  if (!possible) return {};
  return {std::filesystem::path(std::wstring(L"bad\xD800")),
          std::filesystem::path(std::wstring(L"bad\xDC00x"))};
}

bool names_are_bytes() { return false; }

bool have_permission_bits() { return false; }

bool windows_are_x11() { return false; }

bool rights_keep_us_out() { return false; }

}  // namespace zavrin::test

namespace zavrin::test {

bool set_changed_ago(const std::filesystem::path& path, std::time_t seconds_ago) {
  // Backup semantics lets folders be opened too, and the reparse flag opens a link itself instead
  // of its target.
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves are joined so that the subtraction borrows across them: an hour is
  // 36,000,000,000 steps, more than the low half holds.
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart -= static_cast<ULONGLONG>(seconds_ago) * 10'000'000ULL;  // 100 ns steps
  FILETIME then{};
  then.dwLowDateTime = ticks.LowPart;
  then.dwHighDateTime = ticks.HighPart;
  const bool set = SetFileTime(handle, nullptr, &then, &then) != 0;
  CloseHandle(handle);
  return set;
}

}  // namespace zavrin::test
