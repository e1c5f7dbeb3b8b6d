/*
 * Looks at folder entries through Win32 calls without following reparse points. The DWORD
 * functions return 0 or an error code and fill their out parameter, so a caller must check the
 * result before using it.
 */
#include "io/windows/reparse_points.h"

#include "io/path_text.h"
#include "io/windows/system_error.h"

namespace zavrin::io::windows {

bool is_volume_mount_point(const std::filesystem::path& path) {
  std::wstring folder = path.native();
  // GetVolumeNameForVolumeMountPointW requires the trailing backslash.
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  wchar_t volume[64] = {};
  return GetVolumeNameForVolumeMountPointW(folder.c_str(), volume, 64) != 0;
}

DWORD volume_of(const std::filesystem::path& path, DWORD& serial) {
  // Access 0 is enough to read the volume serial, and backup semantics are what let a folder be
  // opened at all.
  Handle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.is_open() || !GetFileInformationByHandle(handle.get(), &info)) return GetLastError();
  serial = info.dwVolumeSerialNumber;
  return 0;
}

DWORD names_in(const std::filesystem::path& folder, std::vector<std::wstring>& names) {
  const std::wstring pattern = (folder / L"*").native();
  WIN32_FIND_DATAW data{};
  HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The root of an empty drive has no "." entry, so finding nothing is an empty folder here.
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(found, &data));
  // Read before FindClose, which may overwrite the last error.
  const DWORD error = GetLastError();
  FindClose(found);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

std::string error_text(const std::string& what, const std::filesystem::path& path, DWORD error) {
  return what + " " + utf8_of(path) + ": " + error_from(error).message();
}

}  // namespace zavrin::io::windows
