/*
 * Checks that lock_file and lock_folder keep out a second holder, in the same process and in a
 * forked child, and that the lock goes when its holder releases it or is destroyed. The tests keep
 * three outcomes of a LockResult apart: ok with the lock held, busy without an error when another
 * holder has it, and an error when the lock could not be tried at all. A child reports through its
 * exit code, since a check that failed there would not reach the parent's test result.
 */
#include "io/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/file_read.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// Tries for the lock without waiting and tells whether it was refused. If the lock was free,
// second holds it for a moment and gives it back on return, so asking does not change who holds
// it. An error is a test failure and does not count as busy.
bool busy(const fs::path& path) {
  LockResult second = lock_file(path, LockWait::DontWait);
  EXPECT_FALSE(second.error) << second.error.message();
  return second.busy && !second.ok();
}

TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder folder;
  const fs::path path = folder / "merge_settings.json.lock";
  {
    // first lives only to the end of this block, and its destruction is what must free the lock
    // for the try after it.
    LockResult first = lock_file(path, LockWait::Wait);
    ASSERT_TRUE(first.ok()) << first.error.message();
    EXPECT_TRUE(busy(path));
  }
  LockResult again = lock_file(path, LockWait::DontWait);
  EXPECT_TRUE(again.ok());
  EXPECT_FALSE(again.busy);
}

TEST(FileLock, AnotherProcessIsRefusedWhileTheLockIsHeld) {
  TempFolder folder;
  const fs::path path = folder / "lock";
  LockResult held = lock_file(path, LockWait::Wait);
  ASSERT_TRUE(held.ok());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child makes a fresh attempt while the parent holds the lock, and exits with 0 only if it
  // was refused. It leaves through _exit, so that it runs none of the destructors of objects
  // copied from the parent, such as folder.
  if (child == 0) {
    LockResult tried = lock_file(path, LockWait::DontWait);
    ::_exit(tried.busy ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process got the lock";
}

// With locks that belong to the process, the close at the end of any read
// of the locked file would let go of the lock.
TEST(FileLock, ReadingTheLockedFileKeepsTheLock) {
  TempFolder folder;
  const fs::path path = folder / "settings";
  write_file(path, "{}");
  LockResult held = lock_file(path, LockWait::Wait);
  ASSERT_TRUE(held.ok());
  // The io:: prefix picks the program's reader, which returns FileBytes. The plain read_file used
  // elsewhere here is the test helper that returns the content itself.
  EXPECT_EQ(io::read_file(path).bytes, "{}");
  EXPECT_TRUE(busy(path));
}

TEST(FileLock, MovingHandsTheLockOverAndReleaseLetsGo) {
  TempFolder folder;
  const fs::path path = folder / "lock";
  LockResult first = lock_file(path, LockWait::Wait);
  ASSERT_TRUE(first.ok());
  FileLock moved = std::move(first.lock);
  // first is still in scope after the move, so it must no longer count as a holder: only one
  // object may let go of the lock.
  EXPECT_FALSE(first.lock.held());
  EXPECT_TRUE(moved.held());
  EXPECT_TRUE(busy(path));
  moved.release();
  EXPECT_FALSE(moved.held());
  EXPECT_FALSE(busy(path));
}

TEST(FileLock, CreatesAMissingFileEmptyAndKeepsAnExistingOnesBytes) {
  TempFolder folder;
  // The result is a temporary, so the lock is already gone when the next line reads the file.
  ASSERT_TRUE(lock_file(folder / "new", LockWait::DontWait).ok());
  EXPECT_EQ(read_file(folder / "new"), "");
  write_file(folder / "old", "content");
  ASSERT_TRUE(lock_file(folder / "old", LockWait::DontWait).ok());
  EXPECT_EQ(read_file(folder / "old"), "content");
}

TEST(FileLock, FolderThatIsMissingIsAnError) {
  TempFolder folder;
  // A missing file is created, but a missing folder above it is not.
  LockResult result = lock_file(folder / "absent" / "lock", LockWait::DontWait);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.busy);
  EXPECT_EQ(result.error.message(), "No such file or directory");
}

// --- the lock on a folder ---------------------------------------------------

TEST(FolderLock, ASecondHolderGivesUpAsBusyAndNothingIsLeftInTheFolder) {
  TempFolder folder;
  write_file(folder / "merge_settings.json", "{}");
  {
    LockResult first = lock_folder(folder.path(), std::chrono::milliseconds(0));
    ASSERT_TRUE(first.ok()) << first.error.message();
    // The holder is in this same thread and cannot let go in the meantime, so the 100 ms must run
    // out. That is reported as busy, not as an error.
    LockResult second = lock_folder(folder.path(), std::chrono::milliseconds(100));
    EXPECT_FALSE(second.ok());
    EXPECT_TRUE(second.busy);
    EXPECT_FALSE(second.error);
  }
  EXPECT_TRUE(lock_folder(folder.path(), std::chrono::milliseconds(0)).ok());
  EXPECT_EQ(entry_names(folder.path()), std::vector<std::string>{"merge_settings.json"});
}

TEST(FolderLock, AnotherProcessWaitsForTheHolder) {
  TempFolder folder;
  // Forked before the lock is taken: a child would otherwise share the
  // holder's open folder, and with it the lock.
  int held_pipe[2];
  int waiting_pipe[2];
  // Two pipes keep the processes in step: a byte in held_pipe says that the parent has the lock,
  // and one in waiting_pipe says that the child has found it busy.
  ASSERT_EQ(::pipe(held_pipe), 0);
  ASSERT_EQ(::pipe(waiting_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char seen = 0;
    // The exit code tells which step went wrong: 3 for a pipe, 2 if the folder was not busy, 1 if
    // the long wait got no lock.
    if (::read(held_pipe[0], &seen, 1) != 1) ::_exit(3);
    if (!lock_folder(folder.path(), std::chrono::milliseconds(0)).busy) ::_exit(2);
    if (::write(waiting_pipe[1], "x", 1) != 1) ::_exit(3);
    // Long enough for any machine; the holder lets go as soon as it reads.
    ::_exit(lock_folder(folder.path(), std::chrono::seconds(60)).ok() ? 0 : 1);
  }
  LockResult held = lock_folder(folder.path(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held.ok());
  ASSERT_EQ(::write(held_pipe[1], "x", 1), 1);
  char seen = 0;
  // Waits until the child has been refused once. Releasing earlier could let its first try
  // succeed, and it would exit with 2.
  ASSERT_EQ(::read(waiting_pipe[0], &seen, 1), 1);
  held.lock.release();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {held_pipe[0], held_pipe[1], waiting_pipe[0], waiting_pipe[1]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the waiting process did not get the lock";
}

TEST(FolderLock, AMissingFolderIsAnError) {
  TempFolder folder;
  LockResult result = lock_folder(folder / "absent", std::chrono::milliseconds(0));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.busy);
  // Two error_code values are compared here, category included, so the same number in another
  // category would not be equal.
  EXPECT_EQ(result.error, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace zavrin::test
