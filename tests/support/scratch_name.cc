/*
 * Builds a name pattern below the temporary folder and lets mkdtemp create the folder in the same
 * step as choosing its name, so no other process can take the name in between.
 */
#include "tests/support/scratch_name.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "io/path_text.h"

namespace zavrin::test {

std::filesystem::path create_unique_folder(std::string_view prefix) {
  // mkdtemp picks a name nobody holds.
  std::string pattern = io::utf8_of(std::filesystem::temp_directory_path() / io::path_from_utf8(prefix));
  // mkdtemp needs six trailing X's and overwrites them in place, so pattern then holds the real
  // name.
  pattern += "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  return io::path_from_utf8(pattern);
}

}  // namespace zavrin::test
