// What the POSIX implementations of io/ share: an owned file descriptor and
// the one loop that writes a whole buffer. Only io/'s own .cc files use it;
// the layers above see the OS-neutral headers.
#pragma once

#include <filesystem>
#include <string_view>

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

}  // namespace zavrin::io::posix
