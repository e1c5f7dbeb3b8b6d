/*
 * Creates a chain of folders and returns the file system's failure as a code.
 */
#include "io/create_folders.h"

namespace zavrin::io {

std::error_code create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error;
}

}  // namespace zavrin::io
