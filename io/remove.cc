/*
 * Deletes single entries and whole trees, and can check beforehand whether a folder's content
 * could be deleted. Both tree walks take the mount of a starting folder, then open each inner
 * folder relative to its parent's descriptor without following links, and stop at the first
 * problem. remove_at deletes children before their folder, so a failure leaves the tree partly
 * deleted. Walk deletes nothing; it records the problem in its check, and a false return carries
 * the stop up through the recursion.
 */
#include "io/remove.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "io/posix_fd.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

std::error_code system_error(int error) { return std::error_code(error, std::generic_category()); }

// The names in an open folder; false (errno set) when it cannot be read.
bool names_in(int folder_fd, std::vector<std::string>& names) {
  // The callers' descriptors are opened with O_PATH and cannot be read, so the folder is opened
  // again for the listing.
  const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it is
  // zeroed before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

// Deletes `name` in the open folder `parent_fd` with everything below it,
// staying on `mount`: 0 or the errno.
int remove_at(int parent_fd, const std::string& name, const posix::MountKey& mount) {
  struct stat info {};
  // An entry already gone counts as deleted, here and at the unlinks below.
  if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  posix::MountKey key;
  if (int error = posix::mount_key_at(parent_fd, name.c_str(), key); error != 0) return error;
  // Tested before the folder is opened: a disk mounted at a/b stops the deletion of a with EXDEV
  // and keeps its content.
  if (key != mount) return EXDEV;
  if (S_ISDIR(info.st_mode)) {
    posix::Descriptor folder(
        ::openat(parent_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.is_open()) return errno;
    // All names are read before the first deletion, so the folder does not change under a running
    // listing.
    std::vector<std::string> names;
    if (!names_in(folder.get(), names)) return errno;
    for (const std::string& inner : names) {
      if (int error = remove_at(folder.get(), inner, mount); error != 0) return error;
    }
    if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  if (::unlinkat(parent_fd, name.c_str(), 0) != 0 && errno != ENOENT) return errno;
  return 0;
}

// The folder that holds `path` (open for its path only) and the name of
// `path` in it.
bool open_parent(const fs::path& path, posix::Descriptor& parent, std::string& name) {
  fs::path folder = path.parent_path();
  name = path.filename().string();
  // "a/b" splits into "a" and "b", but "a/b/" has an empty last name and gives EINVAL.
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return false;
  }
  parent = posix::Descriptor(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return parent.is_open();
}

struct Walk {
  posix::MountKey mount;
  RemovalCheck check;

  bool stop(RemovalProblem problem, const fs::path& at, int error = 0) {
    check.problem = problem;
    check.at = at;
    if (error != 0) check.error = system_error(error);
    return false;
  }

  // Everything below the open folder `folder_fd`, shown as `shown`.
  bool below(int folder_fd, const fs::path& shown) {
    // Deleting an entry takes write and search rights on the folder that holds it, not on the
    // entry, so only folders are asked.
    if (::faccessat(folder_fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return stop(errno == EACCES || errno == EROFS || errno == EPERM ? RemovalProblem::NoRight
                                                                      : RemovalProblem::CannotExamine,
                  shown, errno);
    }
    std::vector<std::string> names;
    if (!names_in(folder_fd, names)) return stop(RemovalProblem::CannotExamine, shown, errno);
    // In byte order, so that the entry named is the same on every machine.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const fs::path at = shown / name;
      posix::MountKey key;
      if (int error = posix::mount_key_at(folder_fd, name.c_str(), key); error != 0) {
        if (error == ENOENT) continue;
        return stop(RemovalProblem::CannotExamine, at, error);
      }
      if (key != mount) return stop(RemovalProblem::MountPoint, at);
      struct stat info {};
      if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return stop(RemovalProblem::CannotExamine, at, errno);
      }
      if (!S_ISDIR(info.st_mode)) continue;
      posix::Descriptor inner(
          ::openat(folder_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!inner.is_open()) return stop(RemovalProblem::CannotExamine, at, errno);
      // The inner call has already recorded the problem; another stop here would overwrite its
      // deeper path.
      if (!below(inner.get(), at)) return false;
    }
    return true;
  }
};

}  // namespace

// A folder that is not empty fails; a path that does not exist is no error.
std::error_code remove_entry(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  return error;
}

std::error_code remove_tree(const fs::path& path) {
  posix::Descriptor parent;
  std::string name;
  if (!open_parent(path, parent, name)) return errno == ENOENT ? std::error_code() : system_error(errno);
  posix::MountKey mount;
  // The mount is the parent's, so a tree whose top is itself a mount point is refused with EXDEV.
  if (int error = posix::mount_key_at(parent.get(), "", mount); error != 0) return system_error(error);
  if (int error = remove_at(parent.get(), name, mount); error != 0) return system_error(error);
  return {};
}

RemovalCheck check_tree_removable(const fs::path& folder) {
  Walk walk;
  posix::Descriptor root(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.is_open()) {
    walk.stop(RemovalProblem::CannotExamine, folder, errno);
    return walk.check;
  }
  // Unlike in remove_tree, the mount is the folder's own, so a folder that is a mount point passes
  // and only mounts below it are reported.
  if (int error = posix::mount_key_at(root.get(), "", walk.mount); error != 0) {
    walk.stop(RemovalProblem::CannotExamine, folder, error);
    return walk.check;
  }
  walk.below(root.get(), folder);
  return walk.check;
}

}  // namespace zavrin::io
