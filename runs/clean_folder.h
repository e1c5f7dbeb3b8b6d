// Emptying the save folder before a merge (the "delete the folder's content
// first" answer).
#pragma once

#include <string>

namespace zavrin {

struct CleanResult {
  std::string error;  // the failure that stopped the clean, with the path

  bool ok() const { return error.empty(); }
};

// Deletes every entry directly inside `folder`, in ascending code-point order
// of the names: files and links (a link to a folder included) are deleted
// themselves, so a link's target is untouched; folders are deleted with
// everything below them. The folder itself stays. The first failure stops
// the clean; what was deleted before it stays deleted.
CleanResult clean_folder(const std::string& folder);

}  // namespace zavrin
