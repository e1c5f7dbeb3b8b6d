/*
 * Lists a folder's entries with their kinds, or only tells whether it has any. Neither function
 * goes into subfolders, and both hand back a failure to open the folder as an error code. When a
 * later step fails, list_folder returns the entries found so far along with the error, so a
 * listing with an error may be partial.
 */
#include "io/folder_listing.h"

#include "io/path_text.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

FileKind kind_of_status(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::not_found:
      return FileKind::Missing;
    case fs::file_type::regular:
      return FileKind::Regular;
    case fs::file_type::directory:
      return FileKind::Directory;
    case fs::file_type::symlink:
      return FileKind::Link;
    default:
      return FileKind::Other;
  }
}

}  // namespace

FolderListing list_folder(const fs::path& folder) {
  FolderListing listing;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    FolderEntry& found = listing.entries.emplace_back();
    found.name = utf8_of(entry.path().filename());
    // The listing usually knows the entry's own kind already, so this costs
    // no call; only links are looked through.
    std::error_code kind_error;
    const fs::file_status own = entry.symlink_status(kind_error);
    if (fs::is_symlink(own)) {
      found.kind = FileKind::Link;
      std::error_code target_error;
      // A dangling link gives false; its error stays local, so one bad link does not fail the
      // listing.
      found.leads_to_folder = fs::is_directory(entry.status(target_error));
    } else if (!kind_error) {
      found.kind = kind_of_status(own);
    } else if (own.type() == fs::file_type::not_found) {
      found.kind = FileKind::Missing;
    }
  }
  listing.error = error;
  return listing;
}

FolderContent folder_content(const fs::path& folder) {
  FolderContent content;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    content.error = error;
    return content;
  }
  // Opening already fetches the first entry, and "." and ".." are skipped, so an empty folder
  // starts at the end.
  content.has_entries = it != fs::directory_iterator();
  return content;
}

}  // namespace zavrin::io
