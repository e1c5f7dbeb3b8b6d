#include "cli/output.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace zavrin::cli {
namespace {

bool write_failed = false;

void use_binary_stdout() {
#ifdef _WIN32
  // A text-mode stream would turn every CR LF of the written layout into CR CR LF.
  static const bool done = (_setmode(_fileno(stdout), _O_BINARY), true);
  (void)done;
#endif
}

}  // namespace

bool write_stdout(std::string_view bytes) {
  use_binary_stdout();
  if (bytes.empty()) return !write_failed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) write_failed = true;
  return !write_failed;
}

void report_error(std::string_view text) {
  std::string line = "zavrin: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int finish_output(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed = true;
  if (!write_failed) return status;
  report_error("cannot write to standard output");
  return kExitTrouble;
}

}  // namespace zavrin::cli
