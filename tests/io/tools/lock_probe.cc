// zavrin_lock_probe PATH: another process that asks for the lock on PATH
// without waiting, for the lock tests (a forked child would do on POSIX
// systems, but Windows has no fork). Exit status: 0 when someone else holds
// the lock, 1 when it got the lock, 2 when the file could not be locked or
// the call was wrong.
#include <string>
#include <vector>

#include "io/file_lock.h"
#include "io/path_text.h"
#include "io/program_arguments.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = zavrin::io::program_arguments(argc, argv);
  if (arguments.size() != 1) return 2;
  const zavrin::io::LockResult tried =
      zavrin::io::lock_file(zavrin::io::path_from_utf8(arguments[0]), zavrin::io::LockWait::DontWait);
  if (tried.busy) return 0;
  return tried.ok() ? 1 : 2;
}
