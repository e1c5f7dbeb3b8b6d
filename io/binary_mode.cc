#include "io/binary_mode.h"

namespace zavrin::io {

// POSIX streams write their bytes as they are (io/windows/binary_mode.cc).
void set_binary_mode(std::FILE* /*stream*/) {}

}  // namespace zavrin::io
