// Text for the standard streams. Files and pipes get the bytes as they are
// (UTF-8, the written layout's CR LF untouched); a Windows console gets the
// text itself as UTF-16, so that Korean shows in any console code page.
#pragma once

#include <cstdio>
#include <string_view>

namespace zavrin::io {

// Writes all of `bytes` to `stream`; false when the write failed. Text may
// come in pieces that split a character: a console gets each character
// whole once its last byte has come.
bool write_to_stream(std::FILE* stream, std::string_view bytes);

}  // namespace zavrin::io
