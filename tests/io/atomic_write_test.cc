#include "io/atomic_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

class AtomicWrite : public ::testing::TestWithParam<Durability> {};

TEST_P(AtomicWrite, CreatesTheFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  std::string bytes = "{\r\n    \"a\": 1\r\n}";
  WriteResult result = atomic_write(folder / u8"out.json", bytes, GetParam());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(read_file(folder / u8"out.json"), bytes);
  EXPECT_EQ(entry_names(folder.path()), (Names{"out.json"}));
}

TEST_P(AtomicWrite, ReplacesTheWholeContentAndKeepsPermissions) {
  TempFolder folder;
  fs::path target = folder / u8"out.ini";
  write_file(target, "a much longer earlier content than the new one");
  set_kept_mark(target);
  ASSERT_TRUE(has_kept_mark(target));
  ASSERT_TRUE(atomic_write(target, "new", GetParam()).ok());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(has_kept_mark(target));
  EXPECT_EQ(entry_names(folder.path()), (Names{"out.ini"}));
}

TEST_P(AtomicWrite, WritesEmptyContent) {
  TempFolder folder;
  write_file(folder / u8"f", "old");
  ASSERT_TRUE(atomic_write(folder / u8"f", "", GetParam()).ok());
  EXPECT_EQ(read_file(folder / u8"f"), "");
}

INSTANTIATE_TEST_SUITE_P(BothDurabilities, AtomicWrite,
                         ::testing::Values(Durability::Flush, Durability::Sync),
                         [](const ::testing::TestParamInfo<Durability>& info) {
                           return std::string(info.param == Durability::Flush ? "Flush" : "Sync");
                         });

class AtomicWriteLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  }
};

TEST_F(AtomicWriteLinks, ReplacesTheLinkTargetAndKeepsTheLink) {
  TempFolder folder;
  fs::create_directory(folder / u8"real");
  write_file(folder / u8"real" / u8"settings.json", "old");
  fs::create_symlink(u8"real/settings.json", folder / u8"link.json");

  ASSERT_TRUE(atomic_write(folder / u8"link.json", "new", Durability::Sync).ok());
  EXPECT_TRUE(fs::is_symlink(folder / u8"link.json"));
  EXPECT_EQ(fs::read_symlink(folder / u8"link.json"), fs::path(u8"real/settings.json"));
  EXPECT_EQ(read_file(folder / u8"real" / u8"settings.json"), "new");
  EXPECT_EQ(entry_names(folder.path()), (Names{"link.json", "real"}));
  EXPECT_EQ(entry_names(folder / u8"real"), (Names{"settings.json"}));
}

TEST_F(AtomicWriteLinks, FollowsAChainOfRelativeLinks) {
  TempFolder folder;
  fs::create_directories(folder / u8"a" / u8"b");
  write_file(folder / u8"a" / u8"b" / u8"data.json", "old");
  fs::create_symlink(u8"b/data.json", folder / u8"a" / u8"middle");
  fs::create_symlink(u8"a/middle", folder / u8"first");

  ASSERT_TRUE(atomic_write(folder / u8"first", "new", Durability::Flush).ok());
  EXPECT_TRUE(fs::is_symlink(folder / u8"first"));
  EXPECT_TRUE(fs::is_symlink(folder / u8"a" / u8"middle"));
  EXPECT_EQ(read_file(folder / u8"a" / u8"b" / u8"data.json"), "new");
}

TEST_F(AtomicWriteLinks, DanglingLinkGetsItsTargetCreated) {
  TempFolder folder;
  fs::create_symlink(folder / u8"missing.json", folder / u8"link.json");
  ASSERT_TRUE(atomic_write(folder / u8"link.json", "new", Durability::Sync).ok());
  EXPECT_TRUE(fs::is_symlink(folder / u8"link.json"));
  EXPECT_EQ(read_file(folder / u8"missing.json"), "new");
}

TEST_F(AtomicWriteLinks, LinkLoopFailsInsteadOfHanging) {
  TempFolder folder;
  fs::create_symlink(u8"b", folder / u8"a");
  fs::create_symlink(u8"a", folder / u8"b");
  WriteResult result = atomic_write(folder / u8"a", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("symbolic links"), std::string::npos) << result.error;
  EXPECT_EQ(entry_names(folder.path()), (Names{"a", "b"}));
}

TEST(AtomicWriteFailure, TargetThatIsAFolderStaysAndNoTemporaryFileRemains) {
  TempFolder folder;
  fs::create_directory(folder / u8"target.json");
  write_file(folder / u8"target.json" / u8"inside", "kept");
  WriteResult result = atomic_write(folder / u8"target.json", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("target.json"), std::string::npos) << result.error;
  EXPECT_EQ(read_file(folder / u8"target.json" / u8"inside"), "kept");
  EXPECT_EQ(entry_names(folder.path()), (Names{"target.json"}));
}

TEST(AtomicWriteFailure, FolderThatIsAFileFails) {
  TempFolder folder;
  write_file(folder / u8"plain", "kept");
  WriteResult result = atomic_write(folder / u8"plain" / u8"out.json", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(read_file(folder / u8"plain"), "kept");
}

TEST(ResolveWriteTarget, PlainPathIsItself) {
  std::string error;
  EXPECT_EQ(resolve_write_target(u8"some/where.json", error), fs::path(u8"some/where.json"));
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace zavrin::test
