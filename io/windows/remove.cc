#include "io/remove.h"

#include <algorithm>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/path_text.h"
#include "io/windows/reparse_points.h"
#include "io/windows/system_error.h"
#include "io/windows/wide_text.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

std::error_code from(DWORD error) { return windows::error_from(error); }

// Deletes the entry itself: a link (a reparse point) as it is, a folder that
// must be empty by now, a file even when it is marked read-only (a POSIX
// system deletes such a file too).
DWORD delete_entry(const fs::path& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  const bool ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path.c_str())
                                                               : DeleteFileW(path.c_str());
  if (ok) return 0;
  const DWORD error = GetLastError();
  return windows::means_not_found(error) ? 0 : error;
}

// Deletes `path` with everything below it, staying on the volume `volume`:
// 0, or the system's error code (ERROR_NOT_SAME_DEVICE for another volume).
DWORD remove_at(const fs::path& path, DWORD volume) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return windows::means_not_found(error) ? 0 : error;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      windows::is_volume_mount_point(path)) {
    return ERROR_NOT_SAME_DEVICE;
  }
  DWORD serial = 0;
  if (DWORD error = windows::volume_of(path, serial); error != 0) return error;
  if (serial != volume) return ERROR_NOT_SAME_DEVICE;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::vector<std::wstring> names;
    if (DWORD error = windows::names_in(path, names); error != 0) return error;
    for (const std::wstring& name : names) {
      if (DWORD error = remove_at(path / name, volume); error != 0) return error;
    }
  }
  return delete_entry(path, attributes);
}

std::error_code removal_error(DWORD error) {
  if (error == ERROR_NOT_SAME_DEVICE) return std::make_error_code(std::errc::cross_device_link);
  return from(error);
}

struct Walk {
  DWORD volume = 0;
  RemovalCheck check;

  bool stop(RemovalProblem problem, const fs::path& at, DWORD error = 0) {
    check.problem = problem;
    check.at = at;
    if (error != 0) check.error = from(error);
    return false;
  }

  // Whether the folder's entries may be added, deleted and renamed: asked
  // of the system by opening the folder for exactly those rights.
  bool may_change_entries(const fs::path& folder, DWORD& error) {
    windows::Handle handle(CreateFileW(folder.c_str(),
                                       FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = handle.is_open() ? 0 : GetLastError();
    // The holder of the folder's lock (io/file_lock.h) shares nothing of
    // these rights, which the system has granted all the same.
    if (error == ERROR_SHARING_VIOLATION) error = 0;
    return error == 0;
  }

  bool below(const fs::path& folder) {
    DWORD error = 0;
    if (!may_change_entries(folder, error)) {
      return stop(error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT
                      ? RemovalProblem::NoRight
                      : RemovalProblem::CannotExamine,
                  folder, error);
    }
    std::vector<std::wstring> wide;
    if (DWORD listed = windows::names_in(folder, wide); listed != 0) {
      return stop(RemovalProblem::CannotExamine, folder, listed);
    }
    // In the byte order of their UTF-8, so that the entry named is the same
    // on every machine.
    std::vector<std::pair<std::string, std::wstring>> names;
    for (const std::wstring& name : wide) names.emplace_back(windows::utf8_from_wide(name), name);
    std::sort(names.begin(), names.end());
    for (const auto& [utf8, name] : names) {
      const fs::path at = folder / name;
      const DWORD attributes = GetFileAttributesW(at.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD examined = GetLastError();
        if (windows::means_not_found(examined)) continue;
        return stop(RemovalProblem::CannotExamine, at, examined);
      }
      const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (reparse && directory && windows::is_volume_mount_point(at))
        return stop(RemovalProblem::MountPoint, at);
      DWORD serial = 0;
      if (DWORD examined = windows::volume_of(at, serial); examined != 0) {
        if (windows::means_not_found(examined)) continue;
        return stop(RemovalProblem::CannotExamine, at, examined);
      }
      if (serial != volume) return stop(RemovalProblem::MountPoint, at);
      // A link to a folder is deleted itself: nothing below it is touched.
      if (directory && !reparse && !below(at)) return false;
    }
    return true;
  }
};

}  // namespace

std::error_code remove_entry(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return windows::means_not_found(error) ? std::error_code() : from(error);
  }
  const DWORD error = delete_entry(path, attributes);
  if (error == ERROR_DIR_NOT_EMPTY) return std::make_error_code(std::errc::directory_not_empty);
  return error == 0 ? std::error_code() : from(error);
}

std::error_code remove_tree(const fs::path& path) {
  const std::string name = utf8_of(path.filename());
  if (name.empty() || name == "." || name == "..") return std::make_error_code(std::errc::invalid_argument);
  // The volume of the folder that holds `path`.
  const fs::path parent = path.parent_path().empty() ? fs::path(u8".") : path.parent_path();
  IdentityResult holder = identity_of(parent, Links::Follow);
  if (!holder.ok()) {
    return holder.error == std::errc::no_such_file_or_directory ? std::error_code() : holder.error;
  }
  const DWORD error = remove_at(path, static_cast<DWORD>(holder.identity.device));
  return error == 0 ? std::error_code() : removal_error(error);
}

RemovalCheck check_tree_removable(const fs::path& folder) {
  Walk walk;
  const fs::path root = folder.empty() ? fs::path(u8".") : folder;
  IdentityResult identity = identity_of(root, Links::Follow);
  if (!identity.ok()) {
    walk.check.problem = RemovalProblem::CannotExamine;
    walk.check.at = folder;
    walk.check.error = identity.error;
    return walk.check;
  }
  walk.volume = static_cast<DWORD>(identity.identity.device);
  walk.below(root);
  return walk.check;
}

}  // namespace zavrin::io
