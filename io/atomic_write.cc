#include "io/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "io/posix_fd.h"

namespace zavrin::io {
namespace {

namespace fs = std::filesystem;

// Long enough for any sane chain; a loop ends here instead of hanging.
constexpr int kMaxLinkHops = 40;

fs::path follow_links(const fs::path& target, WriteResult& result) {
  fs::path current = target;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(current, ec);
    if (ec || !fs::is_symlink(status)) return current;
    fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      result = posix::write_failure("cannot read the link", current, ec.value());
      return fs::path();
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  result.error = "too many levels of symbolic links at " + target.string();
  result.cause = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  result.path = target;
  return fs::path();
}

// Writes `bytes` into the device or pipe at `destination` as it stands.
WriteResult write_into_special_file(const fs::path& destination, std::string_view bytes) {
  // O_NONBLOCK: opening a pipe nobody reads fails (ENXIO) instead of
  // waiting; the writes themselves then block as usual.
  posix::Descriptor fd(::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.is_open()) return posix::write_failure("cannot open", destination, errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return posix::write_failure("cannot write", destination, errno);
  }
  if (int error = posix::write_all(fd.get(), bytes); error != 0) {
    return posix::write_failure("cannot write", destination, error);
  }
  return {};
}

}  // namespace

fs::path resolve_write_target(const fs::path& target, std::string& error) {
  WriteResult result;
  fs::path resolved = follow_links(target, result);
  error = std::move(result.error);
  return resolved;
}

WriteResult atomic_write(const fs::path& target, std::string_view bytes, Durability durability) {
  WriteResult result;
  fs::path destination = follow_links(target, result);
  if (destination.empty()) return result;

  struct stat existing {};
  if (::stat(destination.c_str(), &existing) == 0) {
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
      return write_into_special_file(destination, bytes);
    }
    if (S_ISBLK(existing.st_mode) || S_ISSOCK(existing.st_mode)) {
      return posix::write_failure("cannot write", destination, ENOTSUP);
    }
  }

  const fs::path folder = destination.parent_path();
  // O_PATH: the folder need not be readable, as for any write into it.
  posix::Descriptor folder_fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.is_open()) {
    return posix::write_failure("cannot create a temporary file for", destination, errno);
  }
  return posix::replace_file_at(folder_fd.get(), destination.filename().string(), bytes, durability,
                                destination);
}

}  // namespace zavrin::io
