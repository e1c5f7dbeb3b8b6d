// Creating a file that must not replace anything, such as the copy kept of
// a file before it is overwritten.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/durability.h"

namespace zavrin::io {

enum class NewFileOutcome {
  Created,    // the file holds the bytes
  NameTaken,  // something (a dangling link included) already has the name; untouched
  Failed,     // see `error`; nothing is left at the path
};

struct NewFileResult {
  NewFileOutcome outcome = NewFileOutcome::Failed;
  std::error_code error;  // when Failed: the system's reason

  bool ok() const { return outcome == NewFileOutcome::Created; }
};

// Writes `bytes` as a new file at `path` with the usual permissions (0666
// less the umask), never replacing anything there. With Durability::Sync the
// content and the new name are on disk before this returns.
NewFileResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                             Durability durability);

}  // namespace zavrin::io
