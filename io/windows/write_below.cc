#include "io/write_below.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include "io/below_steps.h"
#include "io/file_identity.h"
#include "io/path_text.h"
#include "io/temp_entry.h"
#include "io/windows/reparse_points.h"
#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

BelowResult failed(std::string error) {
  BelowResult result;
  result.error = std::move(error);
  return result;
}

// Puts `bytes` in place of the entry `target`: a hidden temporary file in
// the same folder, moved over the entry. The move replaces a link there
// itself, never its target. A replaced file keeps its hidden and system
// marks, as a POSIX file keeps its permission bits.
std::string replace_file(const fs::path& target, std::string_view bytes, Durability durability) {
  const DWORD existing = GetFileAttributesW(target.c_str());
  const DWORD kept =
      existing == INVALID_FILE_ATTRIBUTES || (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0
          ? 0
          : existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  const fs::path folder = target.parent_path();
  const std::string name = utf8_of(target.filename());
  fs::path temp;
  windows::Handle file;
  for (int attempt = 0; attempt < 100 && !file.is_open(); ++attempt) {
    temp = folder / path_from_utf8(fresh_temp_name(name));
    file = windows::Handle(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.is_open() && GetLastError() != ERROR_FILE_EXISTS) {
      return windows::error_text("cannot create a temporary file for", target, GetLastError());
    }
  }
  if (!file.is_open()) return "cannot find a free temporary file name beside " + utf8_of(target);
  const auto abandon = [&](const std::string& what, DWORD error) {
    file.close();
    DeleteFileW(temp.c_str());
    return windows::error_text(what, target, error);
  };
  if (DWORD error = windows::write_all(file.get(), bytes); error != 0) return abandon("cannot write", error);
  if (durability == Durability::Sync && !FlushFileBuffers(file.get())) {
    return abandon("cannot sync", GetLastError());
  }
  if (DWORD error = file.close(); error != 0) return abandon("cannot write", error);
  if (kept != 0) SetFileAttributesW(temp.c_str(), kept);
  const DWORD flags =
      MOVEFILE_REPLACE_EXISTING | (durability == Durability::Sync ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExW(temp.c_str(), target.c_str(), flags)) {
    const DWORD error = GetLastError();
    // Windows refuses a move over a folder as "access denied"; say what
    // is in the way, as the other systems do.
    const DWORD now = GetFileAttributesW(target.c_str());
    if (error == ERROR_ACCESS_DENIED && now != INVALID_FILE_ATTRIBUTES &&
        (now & FILE_ATTRIBUTE_DIRECTORY) != 0 && (now & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      file.close();
      DeleteFileW(temp.c_str());
      return "cannot replace " + utf8_of(target) + ": " +
             std::make_error_code(std::errc::is_a_directory).message();
    }
    return abandon("cannot replace", error);
  }
  return {};
}

}  // namespace

// Windows has no folder handles to walk by name as openat does, so each
// folder on the way is examined by its path just before the next step:
// a reparse point (symbolic link, junction or volume mount point) or a
// folder on another volume blocks the write.
BelowResult write_file_below(const fs::path& root, std::string_view rel, std::string_view bytes,
                             Durability durability) {
  const fs::path shown = root / path_from_utf8(rel);
  const std::vector<std::string> names = names_of(rel);
  for (const std::string& name : names) {
    if (name.empty() || name == "." || name == "..") {
      return failed("not a path below the folder: " + utf8_of(shown));
    }
  }
  const fs::path start = root.empty() ? fs::path(u8".") : root;
  const DWORD root_attributes = GetFileAttributesW(start.c_str());
  if (root_attributes == INVALID_FILE_ATTRIBUTES) {
    return failed(windows::error_text("cannot open", root, GetLastError()));
  }
  if ((root_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return failed(utf8_of(root) + ": " + std::error_code(ENOTDIR, std::generic_category()).message());
  }
  // The root itself is reached as given, through any link: its volume is
  // that of the folder the link leads to.
  IdentityResult root_identity = identity_of(start, Links::Follow);
  if (!root_identity.ok())
    return failed("cannot examine " + utf8_of(root) + ": " + root_identity.error.message());
  const std::uint64_t root_volume = root_identity.identity.device;

  fs::path reached = start;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    reached /= path_from_utf8(names[i]);
    DWORD attributes = GetFileAttributesW(reached.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (!windows::means_not_found(error))
        return failed(windows::error_text("cannot examine", reached, error));
      if (!CreateDirectoryW(reached.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return failed(utf8_of(reached) + ": " + windows::last_error().message());
      }
      attributes = GetFileAttributesW(reached.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        return failed(windows::error_text("cannot examine", reached, GetLastError()));
      }
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      const bool mount =
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && windows::is_volume_mount_point(reached);
      return blocked(mount ? Blocker::MountPoint : Blocker::Link, names, i + 1);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return failed(utf8_of(reached) + ": " + std::error_code(ENOTDIR, std::generic_category()).message());
    }
    DWORD volume = 0;
    if (DWORD error = windows::volume_of(reached, volume); error != 0) {
      return failed(windows::error_text("cannot examine", reached, error));
    }
    if (volume != root_volume) return blocked(Blocker::MountPoint, names, i + 1);
  }

  const fs::path target = reached / path_from_utf8(names.back());
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && windows::is_volume_mount_point(target)) {
    return blocked(Blocker::MountPoint, names, names.size());
  }
  std::string error = replace_file(target, bytes, durability);
  if (!error.empty()) return failed(std::move(error));
  BelowResult written;
  written.outcome = BelowOutcome::Written;
  return written;
}

}  // namespace zavrin::io
