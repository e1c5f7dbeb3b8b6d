#include "io/move_entry.h"

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

std::error_code move_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses any entry at `to`; a
  // link (a reparse point) is moved itself, never what it leads to.
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return std::make_error_code(std::errc::file_exists);
  }
  return windows::error_from(error);
}

}  // namespace zavrin::io
