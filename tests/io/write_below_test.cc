/*
 * Checks that write_file_below creates or replaces a file below a chosen folder without being led
 * out of it by a link or a mount. It takes the root, a relative path, the bytes and a Durability,
 * and reports success, Blocked with the kind and relative path of what stood in the way, or Failed
 * with a message. The tests prepare the folder, make the call and then read the disk back;
 * outside() is where an escaped write would show.
 */
#include "io/write_below.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/native_paths.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// <root>/save     the folder written into
// <root>/outside  what links and mounts in it lead to
class WriteBelow : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(outside() / u8"kept.json", "outside");
    fs::create_directories(save());
  }
  fs::path save() const { return dir_.path() / u8"save"; }
  fs::path outside() const { return dir_.path() / u8"outside"; }

  TempFolder dir_;
};

TEST_F(WriteBelow, MakesTheFoldersOnTheWayAndWritesTheBytes) {
  const std::string bytes = "{\r\n    \"a\": 1\r\n}";
  BelowResult result = write_file_below(save(), "data/deep/t.json", bytes, Durability::Flush);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(folder_contents(save()), (FolderContents{{"data/deep/t.json", bytes}}));
}

TEST_F(WriteBelow, ReplacesAFileAndKeepsItsPermissions) {
  // Longer than the new content, so that old bytes left behind the new ones would show.
  write_file(save() / u8"t.json", "a longer old content");
  set_kept_mark(save() / u8"t.json");
  ASSERT_TRUE(write_file_below(save(), "t.json", "new", Durability::Sync).ok());
  EXPECT_EQ(read_file(save() / u8"t.json"), "new");
  EXPECT_TRUE(has_kept_mark(save() / u8"t.json"));
  // No temporary file may stay beside the target.
  EXPECT_EQ(entry_names(save()), std::vector<std::string>{"t.json"});
}

struct LinkAtTheFileCase {
  const char* name;
  const char* target;  // below the fixture root
};

// The link goes and the file takes its place: its target, a game file say,
// is neither changed nor, for a dangling link, created.
TEST_F(WriteBelow, ALinkAtTheFilesPlaceIsReplacedAndItsTargetUntouched) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  const LinkAtTheFileCase cases[] = {
      {"a link to a file", "outside/kept.json"},
      {"a dangling link", "outside/new.json"},
      {"a link to a folder", "outside"},
  };
  for (const LinkAtTheFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass before left a plain file here, and create_symlink fails when the name is taken. The
    // first time there is nothing to remove, which is no error.
    fs::remove_all(save() / u8"t.json");
    fs::create_symlink(dir_.path() / path_from_utf8(c.target), save() / u8"t.json");
    BelowResult result = write_file_below(save(), "t.json", "merged", Durability::Flush);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_FALSE(fs::is_symlink(save() / u8"t.json"));
    EXPECT_EQ(read_file(save() / u8"t.json"), "merged");
    // A write through the dangling link would show here as new.json, one through the first link as
    // changed bytes in kept.json.
    EXPECT_EQ(folder_contents(outside()), (FolderContents{{"kept.json", "outside"}}));
  }
}

struct BlockedCase {
  const char* name;
  const char* rel;
  // The part that stops the write, relative to the root: for "real/inner/more/t.json" it is
  // "real/inner", not the whole path.
  const char* blocker;
};

TEST_F(WriteBelow, ALinkOnTheWayBlocksTheWriteAndChangesNothing) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  fs::create_directory_symlink(outside(), save() / u8"sub");
  fs::create_symlink(outside() / u8"kept.json", save() / u8"file-link");
  fs::create_symlink(dir_.path() / u8"nowhere", save() / u8"dangling");
  fs::create_directories(save() / u8"real");
  fs::create_directory_symlink(outside(), save() / u8"real" / u8"inner");
  const BlockedCase cases[] = {
      {"a link to a folder", "sub/t.json", "sub"},
      {"a link to a file", "file-link/t.json", "file-link"},
      {"a dangling link", "dangling/t.json", "dangling"},
      {"a link deeper down", "real/inner/more/t.json", "real/inner"},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    BelowResult result = write_file_below(save(), c.rel, "merged", Durability::Flush);
    EXPECT_EQ(result.outcome, BelowOutcome::Blocked);
    EXPECT_EQ(result.blocked_by, Blocker::Link);
    EXPECT_EQ(result.blocker, c.blocker);
  }
  EXPECT_EQ(folder_contents(outside()), (FolderContents{{"kept.json", "outside"}}));
  EXPECT_FALSE(fs::exists(dir_.path() / u8"nowhere"));
  EXPECT_EQ(entry_names(save() / u8"real"), std::vector<std::string>{"inner"});
}

TEST_F(WriteBelow, AMountPointOnTheWayOrAtTheFileBlocksTheWrite) {
  fs::create_directories(save() / u8"mnt");
  // The file has to exist before the bind mount, which needs a file to mount a file over.
  write_file(save() / u8"bound.json", "placeholder");
  TestMount folder = TestMount::bind(outside(), save() / u8"mnt");
  if (!folder.ok()) GTEST_SKIP() << folder.refusal();
  TestMount file = TestMount::bind(outside() / u8"kept.json", save() / u8"bound.json");
  // A folder mount has worked by now, so a refused file mount is a failure and not a reason to
  // skip.
  ASSERT_TRUE(file.ok()) << file.refusal();

  const BlockedCase cases[] = {
      {"a mounted folder", "mnt/t.json", "mnt"},
      {"a mounted folder, deeper", "mnt/new/t.json", "mnt"},
      {"a file mounted in place", "bound.json", "bound.json"},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    BelowResult result = write_file_below(save(), c.rel, "merged", Durability::Flush);
    EXPECT_EQ(result.outcome, BelowOutcome::Blocked);
    EXPECT_EQ(result.blocked_by, Blocker::MountPoint);
    EXPECT_EQ(result.blocker, c.blocker);
  }
  EXPECT_EQ(folder_contents(outside()), (FolderContents{{"kept.json", "outside"}}));
}

TEST_F(WriteBelow, TheRootItselfIsReachedThroughALink) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  fs::create_directory_symlink(outside(), dir_.path() / u8"chosen");
  // Only what lies below the root is held to the rule against links; the root is the caller's
  // choice and may be one.
  ASSERT_TRUE(write_file_below(dir_.path() / u8"chosen", "t.json", "merged", Durability::Flush).ok());
  EXPECT_EQ(read_file(outside() / u8"t.json"), "merged");
}

struct FailureCase {
  const char* name;
  const char* rel;
  // A std::string rather than a const char*, because the expected text holds the temporary
  // folder's path and is built at run time.
  std::string error;
};

TEST_F(WriteBelow, WhatCannotBeWrittenFailsWithThePath) {
  write_file(save() / u8"plain", "a file");
  fs::create_directories(save() / u8"folder.json" / u8"inside");
  const std::string at = save().string();
  // "a/../t.json" is refused although it would lead to t.json inside the folder, and "a//t.json"
  // because the name between its two slashes is empty.
  const FailureCase cases[] = {
      {"a file where a folder belongs", "plain/t.json", at + native_separators("|plain: Not a directory")},
      {"a folder at the file's place", "folder.json",
       "cannot replace " + at + native_separators("|folder.json: Is a directory")},
      // The relative path as it was asked for, after the folder.
      {"a way up", "a/../t.json", "not a path below the folder: " + at + native_separators("|a/../t.json")},
      {"an empty name", "a//t.json", "not a path below the folder: " + at + native_separators("|a//t.json")},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BelowResult result = write_file_below(save(), c.rel, "merged", Durability::Flush);
    EXPECT_EQ(result.outcome, BelowOutcome::Failed);
    EXPECT_EQ(result.error, c.error);
  }
  EXPECT_EQ(folder_contents(save()), (FolderContents{{"plain", "a file"}}));
  // folder_contents does not list empty folders, so folder.json is checked by its entries: it must
  // not have been emptied to make room for the file.
  EXPECT_EQ(entry_names(save() / u8"folder.json"), std::vector<std::string>{"inside"});
}

TEST_F(WriteBelow, AMissingRootFails) {
  // Folders below the root are made as needed, but the root itself is not.
  BelowResult result = write_file_below(dir_.path() / u8"absent", "t.json", "merged", Durability::Flush);
  EXPECT_EQ(result.outcome, BelowOutcome::Failed);
  EXPECT_EQ(result.error,
            "cannot open " + (dir_.path() / u8"absent").string() + ": No such file or directory");
}

}  // namespace
}  // namespace zavrin::test
