// Files as bytes, for writing a test's inputs and checking what was written
// to the byte.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin::test {

// Writes `bytes` as the whole file, creating missing folders above it.
// Throws when the file cannot be written, so a fixture never half-exists.
void write_file(const std::filesystem::path& file, std::string_view bytes);

// The whole file. Throws when it cannot be read, so that a missing file
// never passes for an empty one.
std::string read_file(const std::filesystem::path& file);

// Names of the entries of `folder`, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

// Every regular file below `root` (links not followed), by its path relative
// to `root` with "/" between the parts, with its bytes. Empty when `root` is
// missing.
using FolderContents = std::map<std::string, std::string>;
FolderContents folder_contents(const std::filesystem::path& root);

}  // namespace zavrin::test
