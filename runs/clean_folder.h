// Emptying the save folder before a merge (the "delete the folder's content
// first" answer) so that nothing is lost when the merge then fails: the old
// content is only moved aside, into a hidden holding folder inside the save
// folder, and deleted once every merged file is written; a failed merge
// puts it back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zavrin {

// The save folder's old content while a merge replaces it. Exactly one of
// discard (the merge is complete) and restore (it failed) ends it; one that
// goes without either restores, so that an interrupted caller loses nothing.
class HeldContent {
 public:
  HeldContent() = default;
  HeldContent(std::filesystem::path folder, std::filesystem::path holding, std::vector<std::string> names)
      : folder_(std::move(folder)), holding_(std::move(holding)), names_(std::move(names)) {}
  HeldContent(HeldContent&& other) noexcept;
  HeldContent& operator=(HeldContent&& other) noexcept;
  HeldContent(const HeldContent&) = delete;
  HeldContent& operator=(const HeldContent&) = delete;
  ~HeldContent();

  // Something is held (a clean took place and was not ended yet).
  bool active() const { return !holding_.empty(); }
  // The holding folder's own name, which the merge must not write below.
  std::string holding_name() const { return holding_.filename().string(); }

  // Deletes the old content for good. Empty when done; otherwise what could
  // not be deleted (the holding folder stays with it).
  std::string discard();
  // Deletes what was written since the clean (everything in the save folder
  // but the holding folder) and moves the old content back. Empty when the
  // folder holds exactly what it held before; otherwise what went wrong
  // and where the old content still is.
  std::string restore();

 private:
  std::filesystem::path folder_;
  std::filesystem::path holding_;
  std::vector<std::string> names_;  // the entries moved aside
};

struct CleanResult {
  std::string error;  // the reason the folder was left as it was
  HeldContent held;   // when ok(): the old content, until discard or restore

  bool ok() const { return error.empty(); }
};

// Moves every entry directly inside `folder` (files, links and folders as
// they are; a link's target is untouched) into a new holding folder inside
// it. First makes sure that all of it could be deleted later: an entry
// anywhere below that lies on another mount (a mount point, a file bound in
// place), or a folder whose entries may not change, refuses the clean with
// the path, and nothing is moved. Should a move fail all the same, what was
// moved goes back. The folder itself stays.
CleanResult clean_folder(const std::string& folder);

}  // namespace zavrin
