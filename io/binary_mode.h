// Output streams that pass bytes through unchanged.
#pragma once

#include <cstdio>

namespace zavrin::io {

// Makes `stream` write its bytes as they are. On Windows a text-mode stream
// would turn every CR LF of the written layout into CR CR LF; elsewhere
// streams are binary already and nothing happens.
void set_binary_mode(std::FILE* stream);

}  // namespace zavrin::io
