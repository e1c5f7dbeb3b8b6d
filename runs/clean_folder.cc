/*
 * Empties a folder without deleting its entries yet: clean_folder moves them into a holding folder
 * inside it and returns them as a HeldContent. The caller ends that object with discard, which
 * deletes the old entries, or restore, which removes what was written since and moves them back. A
 * non-empty holding_ means content is still held; both endings clear it before they do any work,
 * so the destructor acts only when neither was called. Failures travel as texts, with an empty
 * string for success.
 */
#include "runs/clean_folder.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "io/folder_listing.h"
#include "io/move_entry.h"
#include "io/path_text.h"
#include "io/remove.h"
#include "io/temp_files.h"

namespace zavrin {

namespace fs = std::filesystem;

namespace {

std::string failure_text(const fs::path& path, const std::error_code& error) {
  return io::utf8_of(path) + ": " + error.message();
}

std::string refusal_text(const io::RemovalCheck& check) {
  switch (check.problem) {
    case io::RemovalProblem::MountPoint:
      return "다른 파일 시스템이 연결된 곳(마운트 지점)이 있어 아무것도 지우지 않았습니다: " +
             io::utf8_of(check.at);
    case io::RemovalProblem::NoRight:
    case io::RemovalProblem::CannotExamine:
    case io::RemovalProblem::None:
      break;
  }
  return failure_text(check.at, check.error) + " (아무것도 지우지 않았습니다)";
}

// Moves `names` from `from` back to `to`, as far as it goes: the first
// failure, or empty.
std::string move_all(const std::vector<std::string>& names, const fs::path& from, const fs::path& to) {
  std::string first_failure;
  for (const std::string& name : names) {
    const fs::path source = from / io::path_from_utf8(name);
    if (std::error_code error = io::move_entry(source, to / io::path_from_utf8(name)); error) {
      if (first_failure.empty()) first_failure = failure_text(source, error);
    }
  }
  return first_failure;
}

}  // namespace

HeldContent::HeldContent(HeldContent&& other) noexcept
    : folder_(std::move(other.folder_)),
      holding_(std::move(other.holding_)),
      names_(std::move(other.names_)) {
  // A moved-from path has an unspecified value, so it is cleared explicitly; otherwise the source
  // could still count as active and its destructor would restore as well.
  other.holding_.clear();
}

HeldContent& HeldContent::operator=(HeldContent&& other) noexcept {
  if (this != &other) {
    // Content still held here goes back before its paths are overwritten, since nothing else
    // remembers where it lies. The failure text is dropped.
    if (active()) restore();
    folder_ = std::move(other.folder_);
    holding_ = std::move(other.holding_);
    names_ = std::move(other.names_);
    other.holding_.clear();
  }
  return *this;
}

HeldContent::~HeldContent() {
  if (active()) restore();
}

std::string HeldContent::discard() {
  if (!active()) return {};
  // With holding_ already empty, a failed deletion does not lead the destructor to move back a
  // tree that may be half deleted.
  const fs::path holding = std::exchange(holding_, fs::path());
  if (std::error_code error = io::remove_tree(holding); error) return failure_text(holding, error);
  return {};
}

std::string HeldContent::restore() {
  if (!active()) return {};
  const fs::path holding = std::exchange(holding_, fs::path());
  const std::string kept_at = " (이전 내용은 " + io::utf8_of(holding) + "에 남아 있습니다)";
  const io::FolderListing listing = io::list_folder(folder_);
  if (!listing.ok()) return failure_text(folder_, listing.error) + kept_at;
  for (const io::FolderEntry& entry : listing.entries) {
    const fs::path written = folder_ / io::path_from_utf8(entry.name);
    // The holding folder lies inside the folder being emptied; without this skip the old content
    // would be deleted along with the new.
    if (written == holding) continue;
    if (std::error_code error = io::remove_tree(written); error)
      return failure_text(written, error) + kept_at;
  }
  // Moving back must follow the deletion, because newly written entries may bear the old names.
  if (std::string failed = move_all(names_, holding, folder_); !failed.empty()) return failed + kept_at;
  if (std::error_code error = io::remove_entry(holding); error) return failure_text(holding, error);
  return {};
}

CleanResult clean_folder(const std::string& folder) {
  CleanResult result;
  const fs::path root = io::path_from_utf8(folder);
  io::FolderListing listing = io::list_folder(root);
  if (!listing.ok()) {
    result.error = failure_text(root, listing.error);
    return result;
  }
  if (listing.entries.empty()) {
    return result;
  }
  const io::RemovalCheck check = io::check_tree_removable(root);
  if (!check.ok()) {
    result.error = refusal_text(check);
    return result;
  }
  const io::TempFolderResult holding = io::create_holding_folder(root);
  if (!holding.ok()) {
    result.error = failure_text(root, holding.error);
    return result;
  }

  // Byte order of UTF-8 names is code-point order; it makes the entry that
  // fails first the same on every machine.
  std::vector<std::string> names;
  names.reserve(listing.entries.size());
  // The listing was taken before the holding folder was made, so that folder is not among the
  // names and is not moved into itself.
  for (io::FolderEntry& entry : listing.entries) names.push_back(std::move(entry.name));
  std::sort(names.begin(), names.end());
  std::vector<std::string> moved;
  for (const std::string& name : names) {
    const fs::path entry = root / io::path_from_utf8(name);
    if (std::error_code error = io::move_entry(entry, holding.folder / io::path_from_utf8(name)); error) {
      result.error = failure_text(entry, error);
      // Only the entries already moved go back. The holding folder is removed only when all of
      // them returned, as it otherwise still contains the rest; result.held stays inactive either
      // way.
      if (std::string back = move_all(moved, holding.folder, root); !back.empty()) {
        result.error +=
            " (되돌리지 못한 항목은 " + io::utf8_of(holding.folder) + "에 있습니다: " + back + ")";
      } else {
        io::remove_entry(holding.folder);
      }
      return result;
    }
    moved.push_back(name);
  }
  result.held = HeldContent(root, holding.folder, std::move(moved));
  return result;
}

}  // namespace zavrin
