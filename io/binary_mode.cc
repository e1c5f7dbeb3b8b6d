#include "io/binary_mode.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace zavrin::io {

void set_binary_mode(std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

}  // namespace zavrin::io
