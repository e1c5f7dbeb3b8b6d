#include "io/file_identity.h"

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

IdentityResult identity_of(const std::filesystem::path& path, Links links) {
  IdentityResult result;
  // No access asked for: the attributes alone may be read from a file that
  // someone holds open exclusively. A folder opens only with backup
  // semantics; a link itself only when its reparse point is opened.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (links == Links::NoFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  windows::Handle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.is_open() || !GetFileInformationByHandle(handle.get(), &info)) {
    result.error = windows::last_error();
    return result;
  }
  result.identity.device = info.dwVolumeSerialNumber;
  result.identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return result;
}

}  // namespace zavrin::io
