// Finding the original copy of a path whatever its letter case.
//
// The game, its mod manager and the Windows file system take
// "Data/Items.json" and "data/items.json" for one file, so a mod that spells
// a path differently from the original data still changes the original's
// file. The lookup goes segment by segment below the original folder: the
// entry of exactly that name when there is one, else the entry whose name
// folds alike (unicode::fold_case); of several such entries the first in
// code-point order is taken and the choice is named. It asks the folders
// themselves, so it finds the spelling on disk also where the file system
// would accept any spelling.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace zavrin {

struct OriginalCopy {
  // The path below the original folder as it is spelt on disk; empty when
  // nothing of that path is there (see original_missing).
  std::string rel;
  // Set when at some segment several entries folded alike and none had the
  // exact name: the user is told which was taken (Korean, one line).
  std::string ambiguity;

  bool found() const { return !rel.empty(); }
};

// One lookup per run: each folder of the original data is listed once.
class OriginalLookup {
 public:
  explicit OriginalLookup(std::string origin_dir) : origin_dir_(std::move(origin_dir)) {}

  // The original copy of the standard relative path `rel`.
  OriginalCopy find(const std::string& rel);

 private:
  struct Folder {
    bool listed = false;  // false: it could not be listed; only exact names then
    // folded name -> the entries' own names, ascending in code-point order
    std::unordered_map<std::string, std::vector<std::string>> by_fold;
    std::unordered_map<std::string, bool> is_folder;  // own name -> leads to a folder
  };

  const Folder& folder(const std::string& below);

  std::string origin_dir_;
  std::unordered_map<std::string, Folder> folders_;  // "/"-separated below the origin, "" for it
};

// The one-line notice for several original entries that fold alike.
std::string ambiguous_original_text(const std::string& rel, const std::vector<std::string>& names);

}  // namespace zavrin
