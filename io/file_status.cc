#include "io/file_status.h"

namespace zavrin::io {

namespace fs = std::filesystem;

KindResult kind_of(const fs::path& path, Links links) {
  std::error_code error;
  const fs::file_status status =
      links == Links::Follow ? fs::status(path, error) : fs::symlink_status(path, error);
  KindResult result;
  // A missing path comes with an error code too; only a status that could
  // not be had at all is a failure.
  if (!fs::status_known(status)) {
    result.error = error;
    return result;
  }
  switch (status.type()) {
    case fs::file_type::not_found:
      result.kind = FileKind::Missing;
      break;
    case fs::file_type::regular:
      result.kind = FileKind::Regular;
      break;
    case fs::file_type::directory:
      result.kind = FileKind::Directory;
      break;
    case fs::file_type::symlink:
      result.kind = FileKind::Link;
      break;
    default:
      result.kind = FileKind::Other;
      break;
  }
  return result;
}

bool something_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace zavrin::io
