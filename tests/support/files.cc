/*
 * Moves whole files between memory and disk in binary mode, so bytes pass unchanged, and turns
 * folders into sorted name lists or maps from path to bytes. folder_contents reads through
 * read_file, so one unreadable file throws instead of dropping out of the snapshot. Paths come out
 * as UTF-8 text.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "io/path_text.h"

namespace zavrin::test {

namespace fs = std::filesystem;

void write_file(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a late write error also shows in the stream state
  // tested next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + io::utf8_of(file));
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + io::utf8_of(file));
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> entry_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(io::utf8_of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

FolderContents folder_contents(const fs::path& root) {
  FolderContents contents;
  if (!fs::exists(fs::symlink_status(root))) return contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // Judged by the entry itself: a link to a regular file is left out.
    if (fs::is_regular_file(entry.symlink_status())) {
      contents[io::generic_utf8_of(fs::relative(entry.path(), root))] = read_file(entry.path());
    }
  }
  return contents;
}

}  // namespace zavrin::test
