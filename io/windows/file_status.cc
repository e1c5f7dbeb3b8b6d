/*
 * Tells what lies at a path from its attributes, and opens a handle only when a link has to be
 * followed. An absent entry and a failed examination stay apart in the result: only the second
 * sets the error.
 */
#include "io/file_status.h"

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

KindResult kind_of(const std::filesystem::path& path, Links links) {
  KindResult result;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Nothing there is no failure; a path that cannot be examined is.
    if (!windows::means_not_found(error)) result.error = windows::error_from(error);
    return result;
  }
  DWORD kind = attributes;
  // The reparse attribute alone does not make a link; an entry that is_link turns down is judged
  // by its own attributes.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && windows::is_link(path.c_str())) {
    if (links == Links::NoFollow) {
      result.kind = FileKind::Link;
      return result;
    }
    // Followed: what the chain of links ends at, or nothing for a dangling
    // one.
    windows::Handle target(CreateFileW(path.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!target.is_open() || !GetFileInformationByHandle(target.get(), &info)) {
      const DWORD error = GetLastError();
      if (!windows::means_not_found(error)) result.error = windows::error_from(error);
      return result;
    }
    kind = info.dwFileAttributes;
  }
  // Only the directory bit is looked at, so whatever else exists counts as Regular.
  result.kind = (kind & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  return result;
}

// False also for a dangling link and for a path that cannot be examined, so false does not prove
// that the name is free.
bool something_exists(const std::filesystem::path& path) {
  const KindResult found = kind_of(path, Links::Follow);
  return found.ok() && found.kind != FileKind::Missing;
}

}  // namespace zavrin::io
