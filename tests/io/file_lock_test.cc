#include "io/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// --- the lock on a folder ---------------------------------------------------

TEST(FolderLock, ASecondHolderGivesUpAsBusyAndNothingIsLeftInTheFolder) {
  TempFolder folder;
  write_file(folder / u8"merge_settings.json", "{}");
  {
    LockResult first = lock_folder(folder.path(), std::chrono::milliseconds(0));
    ASSERT_TRUE(first.ok()) << first.error.message();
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
  TempFolder marks;
  const fs::path waiting = marks / u8"waiting";
  LockResult held = lock_folder(folder.path(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held.ok());
  const pid_t probe =
      start_program(ZAVRIN_LOCK_PROBE_EXECUTABLE,
                    {"--folder", io::utf8_of(folder.path()), io::utf8_of(waiting)}, marks.path());
  ASSERT_GT(probe, 0);
  // The probe has found the folder busy and waits: only now let go. (It
  // gives up after a minute, long enough for any machine.) A probe that
  // fails at once leaves no mark: the wait ends with it.
  for (int i = 0; i < 6000 && !fs::exists(waiting); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(waiting)) << "the probe did not find the folder busy";
  held.lock.release();
  EXPECT_EQ(wait_for_child(probe), 0) << "the waiting process did not get the lock";
}

TEST(FolderLock, AMissingFolderIsAnError) {
  TempFolder folder;
  LockResult result = lock_folder(folder / u8"absent", std::chrono::milliseconds(0));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.busy);
  EXPECT_EQ(result.error, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace zavrin::test
