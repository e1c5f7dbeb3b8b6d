/*
 * Joins paths as plain text: "mods" and "mods/" joined with "a" both give "mods/a".
 */
#include "io/path_join.h"

namespace zavrin::io {

std::string join_path(std::string_view base, std::string_view component) {
  std::string joined(base);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += component;
  return joined;
}

// "/" is already the separator here.
std::string join_relative_path(std::string_view base, std::string_view rel) { return join_path(base, rel); }

}  // namespace zavrin::io
