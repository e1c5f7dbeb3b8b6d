// The special files some tests make to see how the program meets them, and
// whether this system can make them at all: wine has no symbolic links
// (nor has Windows without the right to make them), Windows has no FIFOs,
// and a file's rights keep out neither root nor, on Windows, anyone (they
// are not its permission bits there). A test that needs what the system
// lacks is skipped and says why.
#pragma once

#include <ctime>
#include <filesystem>
#include <vector>

namespace zavrin::test {

// Whether symbolic links to files and folders can be made here (tried once
// in a scratch folder).
bool can_make_links();
inline constexpr const char* NO_LINKS_HERE = "no symbolic links on this system";

// Whether FIFOs exist here, and making one (false where they do not, or
// when it failed).
bool have_fifos();
bool make_fifo(const std::filesystem::path& path);
inline constexpr const char* NO_FIFOS_HERE = "no FIFOs on this system";

// The device that reads as empty ("/dev/null", "NUL" on Windows): a file
// that is no regular file on every system.
const char* null_device();

// A device that is no regular file and would never stop giving bytes to a
// read ("/dev/zero"; on Windows, where there is none, the NUL device).
const char* endless_device();

// Gives `path` a mark the system keeps beside a file's content (the mode
// 0640 here, the hidden attribute on Windows), and tells whether it has it:
// a file that is replaced must keep it.
void set_kept_mark(const std::filesystem::path& path);
bool has_kept_mark(const std::filesystem::path& path);

// Names this system's files can have that are no Unicode text: bytes that
// are not UTF-8 here (one of them an overlong "/"), unpaired surrogates on
// Windows. Each is one name, to be used below a folder. Empty where the
// file system takes no such name (wine stores names as UTF-8 on the host).
std::vector<std::filesystem::path> names_that_are_no_text();
inline constexpr const char* NO_NAMES_THAT_ARE_NO_TEXT_HERE =
    "the file system here takes only names that are text";

// Whether file names and program arguments here are bytes, which may be
// no UTF-8 (POSIX), rather than UTF-16 text (Windows, where a name that is
// no text holds an unpaired surrogate instead: names_that_are_no_text()).
bool names_are_bytes();
inline constexpr const char* NAMES_ARE_NO_BYTES_HERE =
    "file names and arguments here are UTF-16 text, never bytes that are not UTF-8";

// Makes `path` itself (a link not followed) look last changed
// `seconds_ago` seconds before now (0: now); false when that failed.
bool set_changed_ago(const std::filesystem::path& path, std::time_t seconds_ago);

// Whether files here have POSIX permission bits (Windows has access
// lists instead, which std::filesystem does not show).
bool have_permission_bits();

// Whether windows here are X11's: a display that may be missing, X11
// title properties, Tk's own dialogs drawn in Tk (Windows has the system's,
// which Tk's events do not reach).
bool windows_are_x11();
inline constexpr const char* NO_X11_HERE = "the windows here are not X11's";

// Whether taking rights away from a file keeps this process out of it.
bool rights_keep_us_out();
inline constexpr const char* RIGHTS_DO_NOT_KEEP_US_OUT =
    "rights do not keep this process out (root, or Windows, whose rights are not the permission bits)";

}  // namespace zavrin::test
