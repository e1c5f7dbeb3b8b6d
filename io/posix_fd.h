// What the POSIX implementations of io/ share: an owned file descriptor,
// the one loop that writes a whole buffer, the mount an entry belongs to,
// and the replacing of one file inside an open folder. Only io/'s own .cc
// files use it; the layers above see the OS-neutral headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "io/durability.h"

namespace zavrin::io::posix {

// An open file descriptor, closed when it goes (a close that must be
// checked, after a write, goes through close() instead).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release();
  // Closes now: 0, or the errno of the failed close (the descriptor is
  // gone either way).
  int close();

 private:
  int fd_ = -1;
};

// Writes all of `bytes` to `fd`, again after interruptions and short
// writes: 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

// Forces the folder's entries to disk, so that a file created or renamed in
// it is found after a crash. Best effort: a folder that cannot be opened is
// left alone.
void sync_folder(const std::filesystem::path& folder);

// Which mount an entry lies on. Two entries on one file system can still be
// on two mounts (a bind mount of a folder of the same disk), so the device
// alone does not tell; the kernel's mount id does where it is known (0
// otherwise, and then only the devices are compared).
struct MountKey {
  std::uint64_t device = 0;
  std::uint64_t mount = 0;

  friend bool operator==(const MountKey& a, const MountKey& b) {
    return a.device == b.device && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
  }
  friend bool operator!=(const MountKey& a, const MountKey& b) { return !(a == b); }
};

// The mount of `name` inside the open folder `folder_fd` (of the folder
// itself when `name` is empty), links not followed: 0, or the errno.
int mount_key_at(int folder_fd, const char* name, MountKey& key);

// A fresh hidden name beside `name`: "." + name + ".tmp-" + six random
// letters and digits.
std::string temp_name_for(std::string_view name);

// Replaces the entry `name` of the open folder `folder_fd` with a regular
// file holding `bytes`: the bytes go to a hidden temporary file in the same
// folder, which is renamed over the entry. The entry itself is replaced,
// never followed: a link there goes, its target stays. A replaced regular
// file keeps its permission bits; anything else (nothing, a link) gives
// the usual ones (0666 less the umask). Returns the error text ("what
// <shown>: reason"), empty when done; on failure the temporary file is gone
// and the entry is as it was.
std::string replace_file_at(int folder_fd, const std::string& name, std::string_view bytes,
                            Durability durability, const std::filesystem::path& shown);

// "what <path>: <the system's reason for error>".
std::string error_text(std::string_view what, const std::filesystem::path& path, int error);

}  // namespace zavrin::io::posix
