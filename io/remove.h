// Deleting what the user asked to have deleted (the save folder's content
// before a merge). Links are deleted themselves, never what they lead to.
#pragma once

#include <filesystem>
#include <system_error>

namespace zavrin::io {

// Deletes a file, a link or an empty folder at `path`. Nothing there is no
// error.
std::error_code remove_entry(const std::filesystem::path& path);

// Deletes `path` with everything below it; links below are deleted without
// being followed. Nothing there is no error.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace zavrin::io
