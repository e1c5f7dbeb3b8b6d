#include "io/terminal.h"

#include <io.h>

#include "io/windows/windows_api.h"

namespace zavrin::io {
namespace {

HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

// A console only, not every character device: the C library's isatty is
// also true for NUL. The progress line's cursor sequences (carriage return,
// ESC [ K) need the console's virtual terminal mode; a console that cannot
// be switched to it (before Windows 10) counts as no terminal, so it gets
// the summary alone instead of stray escape codes.
bool is_terminal(std::FILE* stream) {
  const HANDLE console = handle_of(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::optional<std::size_t> terminal_columns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(stream), &info)) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

}  // namespace zavrin::io
