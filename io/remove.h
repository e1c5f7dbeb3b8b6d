// Deleting what the user asked to have deleted (the save folder's content
// before a merge). Links are deleted themselves, never what they lead to,
// and a deletion never reaches into another mount: a mount below the save
// folder may be the game's data, bound in place.
#pragma once

#include <filesystem>
#include <system_error>

namespace zavrin::io {

// Deletes a file, a link or an empty folder at `path`. Nothing there is no
// error.
std::error_code remove_entry(const std::filesystem::path& path);

// Deletes `path` with everything below it; links below are deleted without
// being followed. Nothing there is no error. `path` and every folder below
// it must lie on the mount of the folder that holds `path`: at the first
// one that does not, the deletion stops with std::errc::cross_device_link,
// leaving that mount and everything in it alone.
std::error_code remove_tree(const std::filesystem::path& path);

enum class RemovalProblem {
  None,
  MountPoint,     // `at` is on another mount than the folder (a mount point, or a file bound in place)
  NoRight,        // `at` is a folder whose entries may not be deleted or moved
  CannotExamine,  // `at` could not be listed or examined; see `error`
};

struct RemovalCheck {
  RemovalProblem problem = RemovalProblem::None;
  std::filesystem::path at;
  std::error_code error;

  bool ok() const { return problem == RemovalProblem::None; }
};

// Whether everything inside `folder` could be moved away and deleted
// without crossing a mount point: walks the whole tree below it (links not
// followed, names in byte order) and reports the first entry on another
// mount, the first folder
// (`folder` itself included) without the right to change its entries, or
// the first that cannot be examined. Asked before anything is touched, so
// that a clean either can run to its end or changes nothing.
RemovalCheck check_tree_removable(const std::filesystem::path& folder);

}  // namespace zavrin::io
