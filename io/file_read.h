// Reading a whole regular file into memory: every file the program reads
// (data files, the paths file, the selections file, the mod list) comes
// through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zavrin::io {

enum class FileErrorKind {
  None,
  NotFound,        // nothing at the path, or a folder on the way is missing
  IsDirectory,     // a folder where the file should be
  NotRegularFile,  // a pipe, a device or a socket: a read could wait or run forever
  CannotOpen,      // it is there, but the system refused to open it
  CannotRead,      // it was opened, but reading it failed
  OutOfMemory,     // it does not fit in the memory the program may use
};

// The reasons given for NotRegularFile and OutOfMemory, which have no
// system error.
inline constexpr std::string_view kNotRegularFileReason = "Not a regular file";
inline constexpr std::string_view kOutOfMemoryReason = "Not enough memory to read it";

struct FileError {
  FileErrorKind kind = FileErrorKind::None;
  std::filesystem::path path;
  // The system's reason; empty for NotRegularFile. A folder that may not
  // be opened is IsDirectory with the refusal as its cause.
  std::error_code cause;

  // The system's wording of the reason ("Permission denied", "Is a
  // directory"), kNotRegularFileReason for NotRegularFile.
  std::string reason() const;
  // "cannot read <path>: <reason>": the text of the settings files' and
  // the mod list's messages.
  std::string text() const;
};

struct FileBytes {
  std::string bytes;  // the whole content when ok(), empty otherwise
  FileError error;

  bool ok() const { return error.kind == FileErrorKind::None; }
};

// Reads the whole file at `file`, links followed. Anything but a regular
// file is refused without reading from it, so a pipe named like a data file
// cannot stop the program; a file too large for memory is a failure too,
// never an exception.
FileBytes read_file(const std::filesystem::path& file);

}  // namespace zavrin::io
