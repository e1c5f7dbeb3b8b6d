#include "runs/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/utf8.h"
#include "settings/paths_file.h"

namespace zavrin {
namespace fs = std::filesystem;
namespace {

struct Listing {
  std::vector<std::string> files;    // names, sorted
  std::vector<std::string> folders;  // names, sorted
};

// One folder's entries, or false when it cannot be listed (then nothing of
// it is used, not even the part listed before the failure).
bool list_folder(const std::string& folder, Listing& listing) {
  std::error_code error;
  fs::directory_iterator it(fs::path(folder), error);
  if (error) return false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return false;
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    if (!utf8::is_valid_file_utf8(name)) continue;

    std::error_code kind_error;
    fs::file_status own = entry.symlink_status(kind_error);
    if (fs::is_symlink(own)) {
      // A link to a folder is not walked into (no loops, no second visit of
      // a tree) and is not a file either; a dangling link is a file.
      std::error_code target_error;
      if (fs::is_directory(entry.status(target_error))) continue;
      listing.files.push_back(std::move(name));
    } else if (!kind_error && fs::is_directory(own)) {
      listing.folders.push_back(std::move(name));
    } else {
      listing.files.push_back(std::move(name));
    }
  }
  if (error) return false;
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.folders.begin(), listing.folders.end());
  return true;
}

}  // namespace

std::string WalkedFile::path() const { return join_path(folder, name); }

bool has_json_extension(std::string_view name) {
  constexpr std::string_view suffix = ".json";
  if (name.size() < suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::vector<WalkedFile> walk_json_files(const std::string& root) {
  std::vector<WalkedFile> found;
  // Explicit stack instead of recursion: a deep tree cannot exhaust the
  // thread's stack. Sub-folders are pushed in reverse so the first one is
  // walked, with everything below it, before the second.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    Listing listing;
    if (!list_folder(folder, listing)) continue;
    for (std::string& name : listing.files) {
      if (has_json_extension(name)) found.push_back(WalkedFile{folder, std::move(name)});
    }
    for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it) {
      pending.push_back(join_path(folder, *it));
    }
  }
  return found;
}

}  // namespace zavrin
