/*
 * Joins path text with backslashes, adding one only when the base is neither empty nor already
 * ended by a separator.
 */
#include "io/path_join.h"

namespace zavrin::io {

std::string join_path(std::string_view base, std::string_view component) {
  std::string joined(base);
  // A colon counts, so "C:" and "a" give the drive-relative "C:a".
  const bool ends_in_separator =
      !joined.empty() && (joined.back() == '\\' || joined.back() == '/' || joined.back() == ':');
  if (!joined.empty() && !ends_in_separator) joined += '\\';
  joined += component;
  return joined;
}

std::string join_relative_path(std::string_view base, std::string_view rel) {
  std::string native(rel);
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return join_path(base, native);
}

}  // namespace zavrin::io
