// Whether this process may add files to a folder, asked of the system
// without writing anything there: the window asks it of its working
// directory at start, where a player may have unpacked it into a folder
// only administrators may change (Program Files).
#pragma once

#include <filesystem>

namespace zavrin::io {

// True when new entries may be made in the folder `folder` (which must
// exist); false when the rights forbid it, the file system is read-only or
// `folder` cannot be examined.
bool folder_takes_new_files(const std::filesystem::path& folder);

}  // namespace zavrin::io
