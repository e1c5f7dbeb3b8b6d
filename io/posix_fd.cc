/*
 * Provides the descriptor-level steps that file operations are built from: owning a descriptor,
 * writing a buffer, syncing a folder, identifying a mount and replacing a file. replace_file_at
 * writes and closes a temporary file in the open folder before it renames it, so the final name
 * does not show half-written content. The helpers pass failures on as errno values, which must be
 * taken before another call changes them.
 */
#include "io/posix_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace zavrin::io::posix {

Descriptor::~Descriptor() { close(); }

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then take back -1.
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Descriptor::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int Descriptor::close() {
  if (fd_ < 0) return 0;
  // release() sets the member to -1 first, so a second close() or the destructor does not close
  // the same number again.
  const int result = ::close(release());
  return result == 0 ? 0 : errno;
}

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After a short write the loop goes on behind it: with 4 of 10 bytes written, the next call
    // asks for 6.
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void sync_folder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.is_open()) return;
  ::fsync(fd.get());
}

int mount_key_at(int folder_fd, const char* name, MountKey& key) {
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
  struct statx info {};
  if (::statx(folder_fd, name, flags, STATX_INO | STATX_MNT_ID, &info) == 0) {
    // Major number in the upper half, minor in the lower: device 8:1 gives 0x800000001.
    key.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    key.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    return 0;
  }
  if (errno != ENOSYS) return errno;
  // Reached only where statx does not exist. st_dev packs the numbers differently from the key
  // above, so keys of the two forms must not be compared.
  struct stat plain {};
  if (::fstatat(folder_fd, name, &plain, flags & ~AT_NO_AUTOMOUNT) != 0) return errno;
  key.device = static_cast<std::uint64_t>(plain.st_dev);
  key.mount = 0;
  return 0;
}

std::string temp_name_for(std::string_view name) {
  // Random enough that two processes (or threads) writing into one folder
  // at once do not pick the same name; O_EXCL settles any remaining
  // collision.
  static std::atomic<unsigned> counter{0};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uint64_t seed =
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid()) ^
      (static_cast<std::uint64_t>(counter.fetch_add(1)) << 48) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(seed);
  std::string temp = ".";
  temp.append(name);
  temp += ".tmp-";
  // sizeof counts the terminating zero, so the index runs from 0 to 61 over 62 characters.
  for (int i = 0; i < 6; ++i) temp.push_back(kAlphabet[generator() % (sizeof kAlphabet - 1)]);
  return temp;
}

std::string error_text(std::string_view what, const std::filesystem::path& path, int error) {
  std::string text(what);
  text += " " + path.string() + ": " + std::strerror(error);
  return text;
}

std::string replace_file_at(int folder_fd, const std::string& name, std::string_view bytes,
                            Durability durability, const std::filesystem::path& shown) {
  // Keep the permissions of the file being replaced; a new file gets the
  // ordinary ones, which the kernel derives from the umask.
  mode_t mode = 0666;
  struct stat existing {};
  const bool replaces =
      ::fstatat(folder_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
  if (replaces) mode = existing.st_mode & 07777;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temp_name_for(name);
    // A replacement starts at 0600, so others cannot read the content before the old file's bits
    // are set; fchmod does that below, unaffected by the umask.
    fd = ::openat(folder_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  replaces ? 0600 : mode);
    if (fd < 0 && errno != EEXIST) return error_text("cannot create a temporary file for", shown, errno);
  }
  if (fd < 0) return "cannot find a free temporary file name beside " + shown.string();

  // The errno comes in as an argument, so close and unlinkat cannot change it before it is
  // reported.
  const auto abandon = [&](std::string_view what, int error) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(folder_fd, temp.c_str(), 0);
    return error_text(what, shown, error);
  };
  if (int error = write_all(fd, bytes); error != 0) return abandon("cannot write", error);
  if (replaces && ::fchmod(fd, mode) != 0) return abandon("cannot set the permissions of", errno);
  if (durability == Durability::Sync && ::fsync(fd) != 0) return abandon("cannot sync", errno);
  const int closed = ::close(fd);
  // Keeps abandon from closing the number again; by then it may belong to a file another thread
  // opened.
  fd = -1;
  if (closed != 0) return abandon("cannot write", errno);
  if (::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) != 0) {
    return abandon("cannot replace", errno);
  }
  if (durability == Durability::Sync) {
    // The folder may be open for its path only; fsync needs it readable.
    Descriptor readable(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.is_open()) ::fsync(readable.get());
  }
  return {};
}

}  // namespace zavrin::io::posix
