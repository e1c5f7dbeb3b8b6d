/*
 * Words a failed read: two kinds have fixed reasons, the others use the system's message, or
 * nothing when no cause was set.
 */
#include "io/file_read.h"
#include "io/path_text.h"

namespace zavrin::io {

std::string FileError::reason() const {
  if (kind == FileErrorKind::NotRegularFile) return std::string(kNotRegularFileReason);
  if (kind == FileErrorKind::OutOfMemory) return std::string(kOutOfMemoryReason);
  return cause ? cause.message() : std::string();
}

std::string FileError::text() const { return "cannot read " + utf8_of(path) + ": " + reason(); }

}  // namespace zavrin::io
