#include "io/write_below.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/mounts.h"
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
    write_file(outside() / "kept.json", "outside");
    fs::create_directories(save());
  }
  fs::path save() const { return dir_.path() / "save"; }
  fs::path outside() const { return dir_.path() / "outside"; }

  TempFolder dir_;
};

TEST_F(WriteBelow, MakesTheFoldersOnTheWayAndWritesTheBytes) {
  const std::string bytes = "{\r\n    \"a\": 1\r\n}";
  BelowResult result = write_file_below(save(), "data/deep/t.json", bytes, Durability::Flush);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(folder_contents(save()), (FolderContents{{"data/deep/t.json", bytes}}));
}

TEST_F(WriteBelow, ReplacesAFileAndKeepsItsPermissions) {
  write_file(save() / "t.json", "a longer old content");
  ::chmod((save() / "t.json").c_str(), 0640);
  ASSERT_TRUE(write_file_below(save(), "t.json", "new", Durability::Sync).ok());
  EXPECT_EQ(read_file(save() / "t.json"), "new");
  struct stat info {};
  ASSERT_EQ(::stat((save() / "t.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entry_names(save()), std::vector<std::string>{"t.json"});
}

struct LinkAtTheFileCase {
  const char* name;
  const char* target;  // below the fixture root
};

// The link goes and the file takes its place: its target, a game file say,
// is neither changed nor, for a dangling link, created.
TEST_F(WriteBelow, ALinkAtTheFilesPlaceIsReplacedAndItsTargetUntouched) {
  const LinkAtTheFileCase cases[] = {
      {"a link to a file", "outside/kept.json"},
      {"a dangling link", "outside/new.json"},
      {"a link to a folder", "outside"},
  };
  for (const LinkAtTheFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(save() / "t.json");
    fs::create_symlink(dir_.path() / c.target, save() / "t.json");
    BelowResult result = write_file_below(save(), "t.json", "merged", Durability::Flush);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_FALSE(fs::is_symlink(save() / "t.json"));
    EXPECT_EQ(read_file(save() / "t.json"), "merged");
    EXPECT_EQ(folder_contents(outside()), (FolderContents{{"kept.json", "outside"}}));
  }
}

struct BlockedCase {
  const char* name;
  const char* rel;
  const char* blocker;
};

TEST_F(WriteBelow, ALinkOnTheWayBlocksTheWriteAndChangesNothing) {
  fs::create_directory_symlink(outside(), save() / "sub");
  fs::create_symlink(outside() / "kept.json", save() / "file-link");
  fs::create_symlink(dir_.path() / "nowhere", save() / "dangling");
  fs::create_directories(save() / "real");
  fs::create_directory_symlink(outside(), save() / "real" / "inner");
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
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
  EXPECT_EQ(entry_names(save() / "real"), std::vector<std::string>{"inner"});
}

TEST_F(WriteBelow, AMountPointOnTheWayOrAtTheFileBlocksTheWrite) {
  fs::create_directories(save() / "mnt");
  write_file(save() / "bound.json", "placeholder");
  TestMount folder = TestMount::bind(outside(), save() / "mnt");
  if (!folder.ok()) GTEST_SKIP() << folder.refusal();
  TestMount file = TestMount::bind(outside() / "kept.json", save() / "bound.json");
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
  fs::create_directory_symlink(outside(), dir_.path() / "chosen");
  ASSERT_TRUE(write_file_below(dir_.path() / "chosen", "t.json", "merged", Durability::Flush).ok());
  EXPECT_EQ(read_file(outside() / "t.json"), "merged");
}

struct FailureCase {
  const char* name;
  const char* rel;
  std::string error;
};

TEST_F(WriteBelow, WhatCannotBeWrittenFailsWithThePath) {
  write_file(save() / "plain", "a file");
  fs::create_directories(save() / "folder.json" / "inside");
  const std::string at = save().string();
  const FailureCase cases[] = {
      {"a file where a folder belongs", "plain/t.json", at + "/plain: Not a directory"},
      {"a folder at the file's place", "folder.json",
       "cannot replace " + at + "/folder.json: Is a directory"},
      {"a way up", "a/../t.json", "not a path below the folder: " + at + "/a/../t.json"},
      {"an empty name", "a//t.json", "not a path below the folder: " + at + "/a//t.json"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    BelowResult result = write_file_below(save(), c.rel, "merged", Durability::Flush);
    EXPECT_EQ(result.outcome, BelowOutcome::Failed);
    EXPECT_EQ(result.error, c.error);
  }
  EXPECT_EQ(folder_contents(save()), (FolderContents{{"plain", "a file"}}));
  EXPECT_EQ(entry_names(save() / "folder.json"), std::vector<std::string>{"inside"});
}

TEST_F(WriteBelow, AMissingRootFails) {
  BelowResult result = write_file_below(dir_.path() / "absent", "t.json", "merged", Durability::Flush);
  EXPECT_EQ(result.outcome, BelowOutcome::Failed);
  EXPECT_EQ(result.error, "cannot open " + (dir_.path() / "absent").string() + ": No such file or directory");
}

}  // namespace
}  // namespace zavrin::test
