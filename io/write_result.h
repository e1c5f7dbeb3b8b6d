// What a write of a whole file gave: nothing, or the error text with the
// system's reason and the file it concerns.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace zavrin::io {

struct WriteResult {
  std::string error;  // empty when ok; otherwise names the path and the cause
  // The system's reason and the file it concerns, for the Korean wording of
  // messages (korean_write_error in io/korean_error.h).
  std::error_code cause;
  std::filesystem::path path;

  bool ok() const { return error.empty(); }
};

}  // namespace zavrin::io
