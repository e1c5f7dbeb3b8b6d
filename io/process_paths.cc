#include "io/process_paths.h"

#include <system_error>

namespace zavrin::io {

namespace fs = std::filesystem;

fs::path program_folder() {
  std::error_code error;
  fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  if (error || folder.empty()) folder = fs::absolute(".", error);
  return folder;
}

fs::path working_directory() {
  std::error_code error;
  return fs::current_path(error);
}

}  // namespace zavrin::io
