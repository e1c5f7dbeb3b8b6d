/*
 * Tries random names under the system's temporary directory until Windows creates one, so test
 * programs running side by side each get a new folder of their own.
 */
#include "tests/support/scratch_name.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>

#include "io/path_text.h"

namespace zavrin::test {

std::filesystem::path create_unique_folder(std::string_view prefix) {
  // CreateDirectoryW fails on a name that is taken, so a collision only
  // costs another try.
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ GetCurrentProcessId());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    // sizeof counts the literal's closing zero too; less one, the remainder picks an index from 0
    // to 35.
    for (int i = 0; i < 8; ++i) name.push_back(kAlphabet[generator() % (sizeof kAlphabet - 1)]);
    const std::filesystem::path folder = base / io::path_from_utf8(name);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    // Another name would not cure a different error, so the loop ends at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

}  // namespace zavrin::test
