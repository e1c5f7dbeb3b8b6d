// The system's error codes (GetLastError) as std::error_code. The common
// ones become their POSIX counterparts, so that messages read as on the
// other systems ("No such file or directory", "Permission denied") and
// callers can compare with std::errc; the rest keep Windows' own wording,
// in the user's language.
#pragma once

#include <system_error>

#include "io/windows/windows_api.h"

namespace zavrin::io::windows {

std::error_code error_from(DWORD code);

// error_from(GetLastError()).
std::error_code last_error();

// True for the codes that mean nothing is at the path (or a folder on the
// way is missing).
bool means_not_found(DWORD code);

}  // namespace zavrin::io::windows
