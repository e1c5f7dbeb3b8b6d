/*
 * Answers for a POSIX system what tests may rely on, and makes the files they need. Most answers
 * are fixed; link support is found by trying, and the effect of rights depends on the user.
 */
#include "tests/support/special_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "tests/support/temp_folder.h"

namespace zavrin::test {

bool can_make_links() {
  static const bool possible = [] {
    TempFolder folder;
    std::error_code error;
    // The target need not exist: a dangling link is enough to show that links can be made.
    std::filesystem::create_symlink(u8"nowhere", folder / u8"link", error);
    return !error;
  }();
  return possible;
}

bool have_fifos() { return true; }

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

void set_kept_mark(const std::filesystem::path& path) { ::chmod(path.c_str(), 0640); }

bool has_kept_mark(const std::filesystem::path& path) {
  struct stat info {};
  // The mask drops the file type: a regular file's 0100640 becomes 0640. A missing path gives
  // false.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == 0640;
}

const char* endless_device() { return "/dev/zero"; }

const char* null_device() { return "/dev/null"; }

std::vector<std::filesystem::path> names_that_are_no_text() {
  return {std::filesystem::path(std::string("bad\xFF")), std::filesystem::path(std::string("bad\xC0\xAF"))};
}

bool names_are_bytes() { return true; }

bool have_permission_bits() { return true; }

bool windows_are_x11() { return true; }

// The effective user counts, since that is whose rights the kernel checks; root passes regardless
// of permission bits.
bool rights_keep_us_out() { return ::geteuid() != 0; }

}  // namespace zavrin::test

namespace zavrin::test {

bool set_changed_ago(const std::filesystem::path& path, std::time_t seconds_ago) {
  const std::time_t then = std::time(nullptr) - seconds_ago;
  // The first entry is the access time, the second the modification time; both get the same
  // moment.
  const struct timespec times[2] = {{then, 0}, {then, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace zavrin::test
