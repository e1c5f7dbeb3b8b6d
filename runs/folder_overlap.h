// The guard that keeps a merge from writing over (or, with the "empty the
// save folder first" answer, deleting) the game's data, the mod manager, a
// mod or the program's own settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zavrin {

// What a protected folder is to the user. It decides which relations of the
// save folder to it are refused, and the wording of the refusal:
//  - Origin, Mod: any overlap (the same folder, one inside the other);
//  - Utility, ModsFolder, ModList, WorkingDirectory: the save folder is it
//    or contains it; a folder inside them stays allowed (a new mod folder
//    below the utility's files folder, say). ModList is the mod manager's
//    list file itself, so that emptying its folder cannot delete it.
enum class ProtectedFolderKind { Origin, Utility, ModsFolder, ModList, WorkingDirectory, Mod };

struct ProtectedFolder {
  ProtectedFolderKind kind = ProtectedFolderKind::Origin;
  std::string path;  // empty: not compared (no original folder, say)
};

struct FolderOverlap {
  ProtectedFolderKind kind = ProtectedFolderKind::Origin;
  std::string save_folder;       // as the user gave it
  std::string protected_folder;  // as the caller gave it
  // One line naming both folders, for the error box and standard error.
  std::string message() const;
};

// Nothing when the save folder may be written and emptied; otherwise the
// first protected folder, in the given order, that it overlaps as the kind
// forbids. Both sides are compared with links resolved; a protected folder
// also where it lies (its own last link kept), so that the folder holding a
// linked mod counts as holding the mod.
std::optional<FolderOverlap> find_folder_overlap(const std::string& save_folder,
                                                 const std::vector<ProtectedFolder>& folders);

// The absolute form used for the comparison: links resolved as far as the
// path exists, the part that does not exist yet kept as written (lexically
// normalised), no trailing separator.
std::string resolved_folder(const std::string& folder);

}  // namespace zavrin
