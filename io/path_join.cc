#include "io/path_join.h"

namespace zavrin::io {

std::string join_path(std::string_view base, std::string_view component) {
  std::string joined(base);
#ifdef _WIN32
  bool ends_in_separator =
      !joined.empty() && (joined.back() == '\\' || joined.back() == '/' || joined.back() == ':');
  const char separator = '\\';
#else
  bool ends_in_separator = !joined.empty() && joined.back() == '/';
  const char separator = '/';
#endif
  if (!joined.empty() && !ends_in_separator) joined += separator;
  joined += component;
  return joined;
}

}  // namespace zavrin::io
