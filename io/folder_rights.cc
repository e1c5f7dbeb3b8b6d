#include "io/folder_rights.h"

#include <fcntl.h>
#include <unistd.h>

namespace zavrin::io {

bool folder_takes_new_files(const std::filesystem::path& folder) {
  // The effective ids, as the write itself would be checked (root passes).
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace zavrin::io
