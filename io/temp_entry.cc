/*
 * Answers each question with a single POSIX call or helper and keeps no state in between.
 */
#include "io/temp_entry.h"

#include <sys/stat.h>

#include <cerrno>

#include "io/posix_fd.h"

namespace zavrin::io {

std::string fresh_temp_name(std::string_view name) { return posix::temp_name_for(name); }

std::error_code make_private_folder(const std::filesystem::path& path) {
  // mkdir creates or fails in one step, so a folder already there is never taken over.
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  return std::error_code(errno, std::generic_category());
}

std::optional<std::chrono::system_clock::time_point> last_change_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  // st_mtime counts whole seconds, so any fraction is dropped.
  return std::chrono::system_clock::from_time_t(info.st_mtime);
}

}  // namespace zavrin::io
