// Whether a stream is a terminal and how wide it is, for the command line's
// progress line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

namespace zavrin::io {

// True for a terminal that takes the progress line's cursor sequences
// (carriage return, ESC [ K): a tty here, a console on Windows.
bool is_terminal(std::FILE* stream);

// The terminal's width in columns; nothing when the stream is no terminal or
// the terminal does not say.
std::optional<std::size_t> terminal_columns(std::FILE* stream);

}  // namespace zavrin::io
