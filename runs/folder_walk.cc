#include "runs/folder_walk.h"

#include <algorithm>

#include "engine/utf8.h"
#include "io/folder_listing.h"
#include "io/path_join.h"
#include "io/path_text.h"

namespace zavrin {
namespace {

struct Listing {
  std::vector<std::string> files;    // names, sorted
  std::vector<std::string> folders;  // names, sorted
  // Folders and data files whose names are no UTF-8, as listed.
  std::vector<std::string> passed_over;
};

// `name` with everything that is not UTF-8 in it shown as U+FFFD.
std::string shown_name(std::string_view name) {
  std::string shown;
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t cp = utf8::decode(name, pos);
    utf8::append(shown, cp == utf8::kInvalid || utf8::is_surrogate(cp) ? char32_t{0xFFFD} : cp);
  }
  return shown;
}

// One folder's entries, or false when it cannot be listed (then nothing of
// it is used, not even the part listed before the failure).
bool list_folder(const std::string& folder, Listing& listing) {
  io::FolderListing entries = io::list_folder(io::path_from_utf8(folder));
  if (!entries.ok()) return false;
  for (io::FolderEntry& entry : entries.entries) {
    if (!utf8::is_valid_file_utf8(entry.name)) {
      // Only what the walk would have met is worth a word.
      const bool folder = entry.kind == io::FileKind::Directory;
      const bool data_file = !folder && !(entry.kind == io::FileKind::Link && entry.leads_to_folder) &&
                             has_json_extension(entry.name);
      if (folder || data_file) listing.passed_over.push_back(std::move(entry.name));
      continue;
    }
    if (entry.kind == io::FileKind::Link) {
      // A link to a folder is not walked into (no loops, no second visit of
      // a tree) and is not a file either; a dangling link is a file.
      if (entry.leads_to_folder) continue;
      listing.files.push_back(std::move(entry.name));
    } else if (entry.kind == io::FileKind::Directory) {
      listing.folders.push_back(std::move(entry.name));
    } else {
      listing.files.push_back(std::move(entry.name));
    }
  }
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.folders.begin(), listing.folders.end());
  return true;
}

}  // namespace

std::string WalkedFile::path() const { return io::join_path(folder, name); }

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

std::vector<WalkedFile> walk_json_files(const std::string& root, std::vector<std::string>* passed_over) {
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
    if (passed_over != nullptr) {
      std::sort(listing.passed_over.begin(), listing.passed_over.end());
      for (const std::string& name : listing.passed_over) {
        passed_over->push_back(io::join_path(folder, shown_name(name)));
      }
    }
    for (std::string& name : listing.files) {
      if (has_json_extension(name)) found.push_back(WalkedFile{folder, std::move(name)});
    }
    for (auto it = listing.folders.rbegin(); it != listing.folders.rend(); ++it) {
      pending.push_back(io::join_path(folder, *it));
    }
  }
  return found;
}

}  // namespace zavrin
