#include "io/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "io/file_read.h"
#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

bool busy(const fs::path& path) {
  LockResult second = lock_file(path, LockWait::DontWait);
  EXPECT_FALSE(second.error) << second.error.message();
  return second.busy && !second.ok();
}

TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder folder;
  const fs::path path = folder / u8"merge_settings.json.lock";
  {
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
  const fs::path path = folder / u8"lock";
  {
    LockResult held = lock_file(path, LockWait::Wait);
    ASSERT_TRUE(held.ok());
    const ProgramRun probe = run_program(ZAVRIN_LOCK_PROBE_EXECUTABLE, {io::utf8_of(path)});
    EXPECT_EQ(probe.status, 0) << "the other process got the lock";
  }
  // Once it is let go, the other process gets it.
  EXPECT_EQ(run_program(ZAVRIN_LOCK_PROBE_EXECUTABLE, {io::utf8_of(path)}).status, 1);
}

// With locks that belong to the process, the close at the end of any read
// of the locked file would let go of the lock.
TEST(FileLock, ReadingTheLockedFileKeepsTheLock) {
  TempFolder folder;
  const fs::path path = folder / u8"settings";
  write_file(path, "{}");
  LockResult held = lock_file(path, LockWait::Wait);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(io::read_file(path).bytes, "{}");
  EXPECT_TRUE(busy(path));
}

TEST(FileLock, MovingHandsTheLockOverAndReleaseLetsGo) {
  TempFolder folder;
  const fs::path path = folder / u8"lock";
  LockResult first = lock_file(path, LockWait::Wait);
  ASSERT_TRUE(first.ok());
  FileLock moved = std::move(first.lock);
  EXPECT_FALSE(first.lock.held());
  EXPECT_TRUE(moved.held());
  EXPECT_TRUE(busy(path));
  moved.release();
  EXPECT_FALSE(moved.held());
  EXPECT_FALSE(busy(path));
}

TEST(FileLock, CreatesAMissingFileEmptyAndKeepsAnExistingOnesBytes) {
  TempFolder folder;
  ASSERT_TRUE(lock_file(folder / u8"new", LockWait::DontWait).ok());
  EXPECT_EQ(read_file(folder / u8"new"), "");
  write_file(folder / u8"old", "content");
  ASSERT_TRUE(lock_file(folder / u8"old", LockWait::DontWait).ok());
  EXPECT_EQ(read_file(folder / u8"old"), "content");
}

TEST(FileLock, FolderThatIsMissingIsAnError) {
  TempFolder folder;
  LockResult result = lock_file(folder / u8"absent" / u8"lock", LockWait::DontWait);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.busy);
  EXPECT_EQ(result.error.message(), "No such file or directory");
}

}  // namespace
}  // namespace zavrin::test
