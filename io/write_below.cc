#include "io/write_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "io/path_text.h"
#include "io/posix_fd.h"

namespace zavrin::io {

namespace fs = std::filesystem;

namespace {

// What stands in the way: the first `count` names of the path.
BelowResult blocked(Blocker by, const std::vector<std::string>& names, std::size_t count) {
  BelowResult result;
  result.outcome = BelowOutcome::Blocked;
  result.blocked_by = by;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) result.blocker += '/';
    result.blocker += names[i];
  }
  return result;
}

BelowResult failed(std::string error) {
  BelowResult result;
  result.error = std::move(error);
  return result;
}

std::vector<std::string> names_of(std::string_view rel) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    names.emplace_back(rel.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

BelowResult write_file_below(const fs::path& root, std::string_view rel, std::string_view bytes,
                             Durability durability) {
  const fs::path shown = root / path_from_utf8(rel);
  const std::vector<std::string> names = names_of(rel);
  for (const std::string& name : names) {
    if (name.empty() || name == "." || name == "..")
      return failed("not a path below the folder: " + shown.string());
  }

  posix::Descriptor folder(::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return failed(posix::error_text("cannot open", root, errno));
  posix::MountKey root_mount;
  if (int error = posix::mount_key_at(folder.get(), "", root_mount); error != 0) {
    return failed(posix::error_text("cannot examine", root, error));
  }

  fs::path reached = root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string& name = names[i];
    reached /= path_from_utf8(name);
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return failed(posix::error_text("cannot examine", reached, errno));
      if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return failed(reached.string() + ": " + std::error_code(errno, std::generic_category()).message());
      }
      if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return failed(posix::error_text("cannot examine", reached, errno));
      }
    }
    if (S_ISLNK(info.st_mode)) return blocked(Blocker::Link, names, i + 1);
    if (!S_ISDIR(info.st_mode)) {
      return failed(reached.string() + ": " + std::error_code(ENOTDIR, std::generic_category()).message());
    }
    posix::MountKey mount;
    if (int error = posix::mount_key_at(folder.get(), name.c_str(), mount); error != 0) {
      return failed(posix::error_text("cannot examine", reached, error));
    }
    if (mount != root_mount) return blocked(Blocker::MountPoint, names, i + 1);
    // O_NOFOLLOW: a link put in its place since the look is refused too.
    posix::Descriptor next(
        ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.is_open()) {
      if (errno == ELOOP || errno == ENOTDIR) return blocked(Blocker::Link, names, i + 1);
      return failed(posix::error_text("cannot open", reached, errno));
    }
    folder = std::move(next);
  }

  const std::string& name = names.back();
  posix::MountKey mount;
  if (posix::mount_key_at(folder.get(), name.c_str(), mount) == 0 && mount != root_mount) {
    return blocked(Blocker::MountPoint, names, names.size());
  }
  std::string error = posix::replace_file_at(folder.get(), name, bytes, durability, shown);
  if (!error.empty()) return failed(std::move(error));
  BelowResult written;
  written.outcome = BelowOutcome::Written;
  return written;
}

}  // namespace zavrin::io
