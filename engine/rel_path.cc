#include "engine/rel_path.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/path_text.h"

namespace zavrin {

namespace {

namespace fs = std::filesystem;

// A trailing separator leaves an empty last element, which would make the
// root look one level deeper than it is.
fs::path normal_folder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (!normal.empty() && !normal.has_filename() && normal != normal.root_path())
    normal = normal.parent_path();
  return normal;
}

bool is_data_segment(std::string_view segment) {
  if (segment.size() != 4) return false;
  constexpr std::string_view kData = "data";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = segment[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kData[i]) return false;
  }
  return true;
}

}  // namespace

std::string get_standard_rel_path(const std::string& root_dir, const std::string& file_name,
                                  const std::string& mod_root) {
  fs::path folder = io::path_from_utf8(root_dir);
  fs::path root = io::path_from_utf8(mod_root);
  // Relative and absolute spellings of the same place only compare once both
  // are absolute.
  if (folder.is_absolute() != root.is_absolute()) {
    std::error_code error;
    fs::path absolute_folder = fs::absolute(folder, error);
    if (!error) folder = absolute_folder;
    fs::path absolute_root = fs::absolute(root, error);
    if (!error) root = absolute_root;
  }
  const fs::path file = (normal_folder(folder) / io::path_from_utf8(file_name)).lexically_normal();
  std::string relative = io::generic_utf8_of(file.lexically_relative(normal_folder(root)).lexically_normal());

  // Mods made on Windows may carry backslashes in names seen here.
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const std::size_t slash = relative.find('/');
  if (slash != std::string::npos && is_data_segment(std::string_view(relative).substr(0, slash))) {
    relative.erase(0, slash + 1);
  }
  return relative;
}

}  // namespace zavrin
