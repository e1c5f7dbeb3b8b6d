/*
 * Walks from the root to the file's folder one name at a time, holding a descriptor of the folder
 * reached and resolving the next name against it. Each folder is looked at, made if missing,
 * checked for links and mounts, and only then opened as the next step. The last name is left to
 * the replacing write, which works inside the final descriptor.
 */
#include "io/write_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "io/below_steps.h"
#include "io/path_text.h"
#include "io/posix_fd.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

// The outcome needs no setting: a BelowResult starts as Failed.
BelowResult failed(WriteResult failure) {
  BelowResult result;
  result.error = std::move(failure.error);
  result.cause = failure.cause;
  result.path = std::move(failure.path);
  return result;
}

// "<path>: reason", for a folder on the way that cannot be made or is none.
BelowResult failed_at(const fs::path& path, int error) {
  WriteResult failure;
  failure.cause = std::error_code(error, std::generic_category());
  failure.error = path.string() + ": " + failure.cause.message();
  failure.path = path;
  return failed(std::move(failure));
}

BelowResult failed(std::string error) {
  WriteResult failure;
  failure.error = std::move(error);
  return failed(std::move(failure));
}

}  // namespace

BelowResult write_file_below(const fs::path& root, std::string_view rel, std::string_view bytes,
                             Durability durability) {
  const fs::path shown = root / path_from_utf8(rel);
  const std::vector<std::string> names = names_of(rel);
  // Checked before anything is opened or made, so a refused path leaves no folders behind.
  for (const std::string& name : names) {
    if (name.empty() || name == "." || name == "..")
      return failed("not a path below the folder: " + shown.string());
  }

  // No O_NOFOLLOW here, so a link at the root is followed; an empty root means the current folder.
  posix::Descriptor folder(::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return failed(posix::write_failure("cannot open", root, errno));
  posix::MountKey root_mount;
  if (int error = posix::mount_key_at(folder.get(), "", root_mount); error != 0) {
    return failed(posix::write_failure("cannot examine", root, error));
  }

  // Only for messages; the system calls use `folder` and a single name.
  fs::path reached = root;
  // Stops before the last name: "a/b/c.txt" visits "a" and "b". A block at "b" passes 2, the names
  // up to and including it.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string& name = names[i];
    reached /= path_from_utf8(name);
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return failed(posix::write_failure("cannot examine", reached, errno));
      // EEXIST is accepted because another process may have made the entry since the look; the
      // second fstatat then tells what it is.
      if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return failed_at(reached, errno);
      }
      if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return failed(posix::write_failure("cannot examine", reached, errno));
      }
    }
    if (S_ISLNK(info.st_mode)) return blocked(Blocker::Link, names, i + 1);
    if (!S_ISDIR(info.st_mode)) {
      return failed_at(reached, ENOTDIR);
    }
    posix::MountKey mount;
    if (int error = posix::mount_key_at(folder.get(), name.c_str(), mount); error != 0) {
      return failed(posix::write_failure("cannot examine", reached, error));
    }
    if (mount != root_mount) return blocked(Blocker::MountPoint, names, i + 1);
    // O_NOFOLLOW: a link put in its place since the look is refused too.
    posix::Descriptor next(
        ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.is_open()) {
      // The look just saw a folder, so these errors mean the entry was swapped since.
      if (errno == ELOOP || errno == ENOTDIR) return blocked(Blocker::Link, names, i + 1);
      return failed(posix::write_failure("cannot open", reached, errno));
    }
    // Later names resolve in this opened folder, even if the path leading to it is renamed or
    // replaced meanwhile.
    folder = std::move(next);
  }

  const std::string& name = names.back();
  posix::MountKey mount;
  // An error here does not end the write, since the file may simply not exist yet.
  if (posix::mount_key_at(folder.get(), name.c_str(), mount) == 0 && mount != root_mount) {
    return blocked(Blocker::MountPoint, names, names.size());
  }
  WriteResult replaced = posix::replace_file_at(folder.get(), name, bytes, durability, shown);
  if (!replaced.ok()) return failed(std::move(replaced));
  BelowResult written;
  written.outcome = BelowOutcome::Written;
  return written;
}

}  // namespace zavrin::io
