// What is at a path: nothing, a file, a folder, a link or something else.
#pragma once

#include <filesystem>
#include <system_error>

namespace zavrin::io {

// Whether a question about a path is asked of the path itself or of what
// its chain of symbolic links leads to.
enum class Links { Follow, NoFollow };

enum class FileKind {
  Missing,    // nothing there (a dangling link, followed, leads nowhere)
  Regular,    // a plain file
  Directory,  // a folder
  Link,       // a symbolic link, only when asked with Links::NoFollow
  Other,      // a pipe, a device, a socket, or a kind the system cannot say
};

struct KindResult {
  FileKind kind = FileKind::Missing;
  // Set when the path could not be examined (a folder on the way that may
  // not be searched, say); `kind` then says nothing. Nothing there is not
  // an error.
  std::error_code error;

  bool ok() const { return !error; }
};

KindResult kind_of(const std::filesystem::path& path, Links links);

// True when something (a file or a folder) exists at `path`, links followed:
// a dangling link counts as nothing there, and so does a path that cannot
// be examined.
bool something_exists(const std::filesystem::path& path);

}  // namespace zavrin::io
