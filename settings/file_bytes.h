// Reading a whole file into memory, with a readable error text.
#pragma once

#include <filesystem>
#include <string>

namespace zavrin {

struct FileBytes {
  bool ok = false;
  std::string bytes;  // the whole content when ok
  std::string error;  // when !ok: the path and the system's reason
};

FileBytes read_file_bytes(const std::filesystem::path& file);

// True when something (a file or a folder) exists at `path`, links followed:
// a dangling link counts as nothing there, and so does a path that cannot
// be examined.
bool something_exists(const std::filesystem::path& path);

}  // namespace zavrin
