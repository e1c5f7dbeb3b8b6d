#include "io/new_file.h"

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

NewFileResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                             Durability durability) {
  NewFileResult result;
  // CREATE_NEW also refuses a link of that name, dangling or not, so
  // nothing a link points at is ever created or written through it.
  windows::Handle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_open()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      result.outcome = NewFileOutcome::NameTaken;
    } else {
      result.error = windows::error_from(error);
    }
    return result;
  }
  DWORD error = windows::write_all(file.get(), bytes);
  if (error == 0 && durability == Durability::Sync && !FlushFileBuffers(file.get())) error = GetLastError();
  if (const DWORD closed = file.close(); error == 0) error = closed;
  if (error != 0) {
    DeleteFileW(path.c_str());
    result.error = windows::error_from(error);
    return result;
  }
  // NTFS keeps the new name in its journal; there is no folder to flush.
  result.outcome = NewFileOutcome::Created;
  return result;
}

}  // namespace zavrin::io
