#include "io/folder_listing.h"

#include "io/windows/system_error.h"
#include "io/windows/wide_text.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

// Finds the entries of `folder`, calling `each` with every one but "." and
// ".." until it returns false. An empty drive has no "." entry, so finding
// nothing at all counts as an empty folder where the folder exists.
template <typename Each>
std::error_code find_entries(const fs::path& folder, Each each) {
  std::wstring pattern = folder.native();
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
  if (found == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    }
    return windows::error_from(error);
  }
  std::error_code result;
  for (;;) {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L".." && !each(data)) break;
    if (!FindNextFileW(found, &data)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NO_MORE_FILES) result = windows::error_from(error);
      break;
    }
  }
  FindClose(found);
  return result;
}

}  // namespace

FolderListing list_folder(const fs::path& folder) {
  FolderListing listing;
  listing.error = find_entries(folder, [&](const WIN32_FIND_DATAW& data) {
    FolderEntry& entry = listing.entries.emplace_back();
    // A name that is not valid UTF-16 keeps its lone surrogate (see
    // wide_text.h): it is no valid UTF-8 then, as such a name is elsewhere.
    entry.name = windows::utf8_from_wide(data.cFileName);
    const bool link =
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    if (link) {
      entry.kind = FileKind::Link;
      const KindResult target = kind_of(folder / data.cFileName, Links::Follow);
      entry.leads_to_folder = target.ok() && target.kind == FileKind::Directory;
    } else {
      entry.kind =
          (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    }
    return true;
  });
  return listing;
}

FolderContent folder_content(const fs::path& folder) {
  FolderContent content;
  content.error = find_entries(folder, [&](const WIN32_FIND_DATAW&) {
    content.has_entries = true;
    return false;
  });
  return content;
}

}  // namespace zavrin::io
