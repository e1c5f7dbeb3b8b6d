// What io/'s Windows files need to know about the entries they walk
// through without following anything: reparse points (symbolic links,
// junctions, volume mount points) and which volume an entry lies on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "io/windows/windows_api.h"

namespace zavrin::io::windows {

// A folder that is the root of another volume (a volume mount point) as
// opposed to a junction or a symbolic link, which are links. `path` is a
// folder with FILE_ATTRIBUTE_REPARSE_POINT.
bool is_volume_mount_point(const std::filesystem::path& path);

// The serial number of the volume `path` itself lies on, a reparse point
// not followed: 0, or the system's error code.
DWORD volume_of(const std::filesystem::path& path, DWORD& serial);

// The names in the folder `folder` (without "." and ".."): 0, or the
// system's error code.
DWORD names_in(const std::filesystem::path& folder, std::vector<std::wstring>& names);

// "what <path>: reason", as io/ words the failures of the other systems.
std::string error_text(const std::string& what, const std::filesystem::path& path, DWORD error);

}  // namespace zavrin::io::windows
