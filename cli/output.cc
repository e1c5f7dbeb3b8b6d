#include "cli/output.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "engine/utf8.h"
#include "io/binary_mode.h"
#include "io/stream_write.h"

namespace zavrin::cli {
namespace {

bool write_failed = false;

// The written layout's CR LF must reach standard output as it is.
void use_binary_stdout() {
  static const bool done = (io::set_binary_mode(stdout), true);
  (void)done;
}

}  // namespace

bool write_stdout(std::string_view bytes) {
  use_binary_stdout();
  if (bytes.empty()) return !write_failed;
  if (!io::write_to_stream(stdout, bytes)) write_failed = true;
  return !write_failed;
}

bool write_text_stdout(std::string_view text) { return write_stdout(utf8::escape_unencodable(text)); }

void write_text_stderr(std::string_view text) {
  // Through io, so that a Windows console shows it in any code page.
  io::write_to_stream(stderr, utf8::escape_unencodable(text));
}

bool flush_stdout() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed = true;
  return !write_failed;
}

void report_error(std::string_view text) {
  std::string line = "zavrin: ";
  line.append(text);
  line.push_back('\n');
  write_text_stderr(line);
}

int finish_output(int status, int failed) {
  if (flush_stdout()) return status;
  report_error("cannot write to standard output");
  return failed;
}

int finish_output(int status) { return finish_output(status, kExitTrouble); }

}  // namespace zavrin::cli
