#include "io/remove.h"

namespace zavrin::io {

namespace fs = std::filesystem;

std::error_code remove_entry(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  return error;
}

std::error_code remove_tree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return error;
}

}  // namespace zavrin::io
