/*
 * Finds the program's folder through the link Linux keeps at /proc/self/exe, and the working
 * directory; file system errors are absorbed, not thrown.
 */
#include "io/process_paths.h"

#include <system_error>

#include "io/path_text.h"

namespace zavrin::io {

namespace fs = std::filesystem;

fs::path program_folder() {
  std::error_code error;
  fs::path folder = fs::read_symlink(path_from_utf8("/proc/self/exe"), error).parent_path();
  if (error || folder.empty()) folder = fs::absolute(path_from_utf8("."), error);
  return folder;
}

fs::path working_directory() {
  std::error_code error;
  return fs::current_path(error);
}

}  // namespace zavrin::io
