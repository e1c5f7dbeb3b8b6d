/*
 * Passes the bytes to fwrite unconverted; success means the stream took them, perhaps only into
 * its buffer.
 */
#include "io/stream_write.h"

namespace zavrin::io {

bool write_to_stream(std::FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace zavrin::io
