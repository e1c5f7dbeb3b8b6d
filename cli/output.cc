/*
 * Passes bytes to standard output untranslated and remembers in one flag, never reset, that a
 * write or flush failed, so that finish_output can turn a late failure into the exit status.
 */
#include "cli/output.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "io/binary_mode.h"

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
  // An empty write succeeds only if no earlier one failed.
  if (bytes.empty()) return !write_failed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) write_failed = true;
  return !write_failed;
}

bool flush_stdout() {
  // Buffered bytes may fail only here; ferror also catches failures of output printed without
  // write_stdout, such as the help.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed = true;
  return !write_failed;
}

void report_error(std::string_view text) {
  std::string line = "zavrin: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int finish_output(int status, int failed) {
  if (flush_stdout()) return status;
  report_error("cannot write to standard output");
  return failed;
}

int finish_output(int status) { return finish_output(status, kExitTrouble); }

}  // namespace zavrin::cli
