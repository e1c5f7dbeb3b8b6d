/*
 * Stops the C library from turning LF into CR LF on the stream.
 */
#include "io/binary_mode.h"

#include <fcntl.h>
#include <io.h>

namespace zavrin::io {

void set_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

}  // namespace zavrin::io
