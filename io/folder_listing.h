// The entries of one folder, as the walk over a mod and the emptying of the
// save folder need them.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "io/file_status.h"

namespace zavrin::io {

struct FolderEntry {
  std::string name;  // the entry's own name, UTF-8 (or the bytes the system holds)
  // The entry itself, links not followed. An entry that could not be
  // examined is Other; one gone since the listing is Missing.
  FileKind kind = FileKind::Other;
  // For a link: its chain of links ends at a folder.
  bool leads_to_folder = false;
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // in the order the system lists them
  // Set when the folder could not be listed, or not to the end; `entries`
  // then holds what came before the failure.
  std::error_code error;

  bool ok() const { return !error; }
};

// "." and ".." are never listed.
FolderListing list_folder(const std::filesystem::path& folder);

struct FolderContent {
  bool has_entries = false;
  std::error_code error;  // the folder could not be opened

  bool ok() const { return !error; }
};

// Whether `folder` holds anything, asked without listing all of it.
FolderContent folder_content(const std::filesystem::path& folder);

}  // namespace zavrin::io
