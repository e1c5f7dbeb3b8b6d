/*
 * Turns each "|" of an expected path into "/", leaving other characters alone.
 */
#include "tests/support/native_paths.h"

namespace zavrin::test {

std::string native_separators(std::string_view pattern) {
  std::string path(pattern);
  for (char& c : path) {
    if (c == '|') c = '/';
  }
  return path;
}

}  // namespace zavrin::test
