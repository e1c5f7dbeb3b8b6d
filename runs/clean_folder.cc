#include "runs/clean_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "io/file_status.h"
#include "io/folder_listing.h"
#include "io/korean_error.h"
#include "io/path_text.h"
#include "io/remove.h"

namespace zavrin {

namespace fs = std::filesystem;

namespace {

CleanResult failure(const fs::path& path, const std::error_code& ec) {
  return CleanResult{io::korean_path_error(path, ec)};
}

}  // namespace

CleanResult clean_folder(const std::string& folder) {
  const fs::path root = io::path_from_utf8(folder);
  io::FolderListing listing = io::list_folder(root);
  if (!listing.ok()) return failure(root, listing.error);
  // Byte order of UTF-8 names is code-point order; it makes the entry that
  // fails first the same on every machine.
  std::vector<std::string> names;
  names.reserve(listing.entries.size());
  for (io::FolderEntry& entry : listing.entries) names.push_back(std::move(entry.name));
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const fs::path entry = root / io::path_from_utf8(name);
    // Asked again now, not taken from the listing: what is deleted is what
    // is there at this moment.
    io::KindResult kind = io::kind_of(entry, io::Links::NoFollow);
    if (!kind.ok()) return failure(entry, kind.error);
    // An entry gone since the listing stops the clean: something else is
    // changing the folder.
    if (kind.kind == io::FileKind::Missing) {
      return failure(entry, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // remove_tree deletes links below the folder without following them.
    std::error_code ec =
        kind.kind == io::FileKind::Directory ? io::remove_tree(entry) : io::remove_entry(entry);
    if (ec) return failure(entry, ec);
  }
  return CleanResult{};
}

}  // namespace zavrin
