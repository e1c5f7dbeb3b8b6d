#include "runs/clean_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zavrin {

namespace fs = std::filesystem;

namespace {

CleanResult failure(const fs::path& path, const std::error_code& ec) {
  return CleanResult{false, path.string() + ": " + ec.message()};
}

}  // namespace

CleanResult clean_folder(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  fs::directory_iterator it(folder, ec);
  if (ec) return failure(folder, ec);
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return failure(folder, ec);
  // Byte order of UTF-8 names is code-point order; it makes the entry that
  // fails first the same on every machine.
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });

  for (const fs::path& entry : entries) {
    fs::file_status status = fs::symlink_status(entry, ec);
    if (ec) return failure(entry, ec);
    if (fs::is_directory(status)) {
      // remove_all deletes links below the folder without following them.
      fs::remove_all(entry, ec);
    } else {
      fs::remove(entry, ec);
    }
    if (ec) return failure(entry, ec);
  }
  return CleanResult{};
}

}  // namespace zavrin
