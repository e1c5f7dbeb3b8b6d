/*
 * Asks the system through the stream's descriptor on every call, so a resized window reports its
 * new width.
 */
#include "io/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zavrin::io {

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

std::optional<std::size_t> terminal_columns(std::FILE* stream) {
  winsize size{};
  // Zero columns means the size was never set, so it counts as unknown.
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return std::nullopt;
}

}  // namespace zavrin::io
