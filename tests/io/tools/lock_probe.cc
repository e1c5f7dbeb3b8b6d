// Another process that asks for a lock, for the lock tests (a forked child
// would do on POSIX systems, but Windows has no fork).
//
// zavrin_lock_probe PATH: asks for the lock on the file PATH without
// waiting. Exit status: 0 when someone else holds the lock, 1 when it got
// the lock, 2 when the file could not be locked or the call was wrong.
//
// zavrin_lock_probe --folder FOLDER MARK: asks for the lock on FOLDER
// without waiting, which someone else must hold (else exit status 2);
// then makes the file MARK, so that the test knows it is waiting, and
// waits for the lock at most a minute. Exit status: 0 when it got the lock,
// 1 when it gave up, 2 on any other failure.
#include <chrono>
#include <string>
#include <vector>

#include "io/atomic_write.h"
#include "io/file_lock.h"
#include "io/path_text.h"
#include "io/program_arguments.h"

int main(int argc, char** argv) {
  namespace io = zavrin::io;
  const std::vector<std::string> arguments = io::program_arguments(argc, argv);
  if (arguments.size() == 3 && arguments[0] == "--folder") {
    const auto folder = io::path_from_utf8(arguments[1]);
    if (!io::lock_folder(folder, std::chrono::milliseconds(0)).busy) return 2;
    if (!io::atomic_write(io::path_from_utf8(arguments[2]), "", io::Durability::Flush).ok()) return 2;
    const io::LockResult waited = io::lock_folder(folder, std::chrono::minutes(1));
    if (waited.ok()) return 0;
    return waited.busy ? 1 : 2;
  }
  if (arguments.size() != 1) return 2;
  const io::LockResult tried = io::lock_file(io::path_from_utf8(arguments[0]), io::LockWait::DontWait);
  if (tried.busy) return 0;
  return tried.ok() ? 1 : 2;
}
