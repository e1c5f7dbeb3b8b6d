// What zavrin writes. Standard output carries file contents byte for byte:
// JSON in the written layout has CR LF line breaks and no final line break,
// and nothing may add or translate a byte.
#pragma once

#include <string_view>

namespace zavrin::cli {

// Writes `bytes` to standard output unchanged. False when the write failed.
bool write_stdout(std::string_view bytes);

// Pushes what standard output holds to its destination now. False when that
// or an earlier write failed.
bool flush_stdout();

// Writes "zavrin: " + `text` and a line feed to standard error.
void report_error(std::string_view text);

// Flushes standard output. When that or an earlier write failed (a full disk,
// a closed pipe), reports it and returns `failed` (kExitTrouble unless a
// command's help promises another status); otherwise `status`.
int finish_output(int status, int failed);
int finish_output(int status);

}  // namespace zavrin::cli
