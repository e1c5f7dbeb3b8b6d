#include "io/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include "io/posix_fd.h"

namespace zavrin::io {
namespace {

namespace fs = std::filesystem;

// Long enough for any sane chain; a loop ends here instead of hanging.
constexpr int kMaxLinkHops = 40;

std::string system_error_text(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// Random enough that two processes (or threads) writing into one folder at
// once do not pick the same name; O_EXCL settles any remaining collision.
std::string random_suffix() {
  static std::atomic<unsigned> counter{0};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uint64_t seed =
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid()) ^
      (static_cast<std::uint64_t>(counter.fetch_add(1)) << 48) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(seed);
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix.push_back(kAlphabet[generator() % (sizeof kAlphabet - 1)]);
  return suffix;
}

// Sets the English text and the cause of a failure about `path`.
void fail(WriteResult& result, const std::string& what, const fs::path& path, int error) {
  result.error = system_error_text(what, path, error);
  result.cause = std::error_code(error, std::generic_category());
  result.path = path;
}

fs::path follow_links(const fs::path& target, WriteResult& result) {
  fs::path current = target;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(current, ec);
    if (ec || !fs::is_symlink(status)) return current;
    fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      fail(result, "cannot read the link", current, ec.value());
      return fs::path();
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  result.error = "too many levels of symbolic links at " + target.string();
  result.cause = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  result.path = target;
  return fs::path();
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

  fs::path folder = destination.parent_path();
  std::string base_name = "." + destination.filename().string() + ".tmp-";

  // Keep the permissions of the file being replaced; a new file gets the
  // ordinary ones, which the kernel derives from the umask.
  mode_t mode = 0666;
  struct stat existing {};
  bool replaces = ::stat(destination.c_str(), &existing) == 0;
  if (replaces) mode = existing.st_mode & 07777;

  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / (base_name + random_suffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : mode);
    if (fd < 0 && errno != EEXIST) {
      fail(result, "cannot create a temporary file for", destination, errno);
      return result;
    }
  }
  if (fd < 0) {
    result.error = "cannot find a free temporary file name beside " + destination.string();
    result.cause = std::make_error_code(std::errc::file_exists);
    result.path = destination;
    return result;
  }

  const auto abandon = [&](const std::string& what, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(result, what, destination, error);
    return result;
  };

  if (int error = posix::write_all(fd, bytes); error != 0) return abandon("cannot write", error);
  if (replaces && ::fchmod(fd, mode) != 0) return abandon("cannot set the permissions of", errno);
  if (durability == Durability::Sync && ::fsync(fd) != 0) return abandon("cannot sync", errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(result, "cannot write", destination, error);
    return result;
  }
  if (::rename(temp.c_str(), destination.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(result, "cannot replace", destination, error);
    return result;
  }
  if (durability == Durability::Sync) posix::sync_folder(folder);
  return result;
}

}  // namespace zavrin::io
