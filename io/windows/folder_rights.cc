#include "io/folder_rights.h"

#include "io/windows/windows_api.h"

namespace zavrin::io {

bool folder_takes_new_files(const std::filesystem::path& folder) {
  // Opening the folder for the right to add a file is checked against its
  // access list (and a read-only volume) exactly as making a file would be,
  // and writes nothing.
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(u8".") : folder;
  windows::Handle handle(CreateFileW(path.c_str(), FILE_ADD_FILE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A holder of the folder's lock (io/file_lock.h) has it open the same
  // way, which shares nothing of it: the rights were granted all the same.
  return handle.is_open() || GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace zavrin::io
