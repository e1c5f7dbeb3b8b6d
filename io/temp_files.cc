/*
 * Recognises temporary entries by name, sweeps out old ones and creates holding folders. The sweep
 * goes through one folder's listing and deletes an entry only once name, kind and age all agree;
 * the kind then picks plain or recursive deletion. No record of earlier runs is kept, so a
 * leftover is known by its name and modification time alone.
 */
#include "io/temp_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "io/folder_listing.h"
#include "io/posix_fd.h"
#include "io/remove.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = ".tmp-";
constexpr std::size_t kSuffixLength = 6;

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The is_temp_name test comes first because it ensures enough characters for substr(1, ...) not to
// throw. The exact length, 1 + 15 + 5 + 6 = 27, turns away longer names such as
// ".zavrin-previous.old.tmp-a1B2c3".
bool is_holding_folder_name(std::string_view name) {
  return is_temp_name(name) && name.substr(1, kHoldingFolderBase.size()) == kHoldingFolderBase &&
         name.size() == 1 + kHoldingFolderBase.size() + kMark.size() + kSuffixLength;
}

}  // namespace

bool is_temp_name(std::string_view name) {
  // At least 13 characters: the dot, one of the name, 5 of the mark, 6 of the suffix. Without this
  // check the subtractions below could wrap around.
  const std::size_t least = 1 + 1 + kMark.size() + kSuffixLength;
  if (name.size() < least || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (char c : suffix) {
    if (!is_letter_or_digit(c)) return false;
  }
  return name.substr(name.size() - kSuffixLength - kMark.size(), kMark.size()) == kMark;
}

std::size_t remove_stale_temp_files(const fs::path& folder) {
  const FolderListing listing = list_folder(folder);
  const auto now = std::chrono::system_clock::now();
  std::size_t removed = 0;
  for (const FolderEntry& entry : listing.entries) {
    if (!is_temp_name(entry.name)) continue;
    const bool file = entry.kind == FileKind::Regular;
    const bool holding = entry.kind == FileKind::Directory && is_holding_folder_name(entry.name);
    if (!file && !holding) continue;
    const fs::path path = folder / entry.name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    // A time in the future gives a negative age, so such an entry stays.
    if (now - changed < kStaleTempAge) continue;
    const std::error_code error = file ? remove_entry(path) : remove_tree(path);
    if (!error) ++removed;
  }
  return removed;
}

TempFolderResult create_holding_folder(const fs::path& parent) {
  TempFolderResult result;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = parent / posix::temp_name_for(kHoldingFolderBase);
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      result.folder = candidate;
      return result;
    }
    // Only a taken name is worth another try; a missing parent or a refused right would fail the
    // same way each time.
    if (errno != EEXIST) {
      result.error = std::error_code(errno, std::generic_category());
      return result;
    }
  }
  result.error = std::make_error_code(std::errc::file_exists);
  return result;
}

}  // namespace zavrin::io
