#include "io/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "io/posix_fd.h"

namespace zavrin::io {
namespace {

namespace fs = std::filesystem;

// Long enough for any sane chain; a loop ends here instead of hanging.
constexpr int kMaxLinkHops = 40;

}  // namespace

fs::path resolve_write_target(const fs::path& target, std::string& error) {
  fs::path current = target;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(current, ec);
    if (ec || !fs::is_symlink(status)) return current;
    fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      error = posix::error_text("cannot read the link", current, ec.value());
      return fs::path();
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  error = "too many levels of symbolic links at " + target.string();
  return fs::path();
}

WriteResult atomic_write(const fs::path& target, std::string_view bytes, Durability durability) {
  WriteResult result;
  fs::path destination = resolve_write_target(target, result.error);
  if (destination.empty()) return result;

  const fs::path folder = destination.parent_path();
  // O_PATH: the folder need not be readable, as for any write into it.
  posix::Descriptor folder_fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.is_open()) {
    result.error = posix::error_text("cannot create a temporary file for", destination, errno);
    return result;
  }
  result.error = posix::replace_file_at(folder_fd.get(), destination.filename().string(), bytes, durability,
                                        destination);
  return result;
}

}  // namespace zavrin::io
