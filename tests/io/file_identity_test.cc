#include "io/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

FileIdentity identity(const fs::path& path, Links links = Links::Follow) {
  IdentityResult result = identity_of(path, links);
  EXPECT_TRUE(result.ok()) << path << ": " << result.error.message();
  return result.identity;
}

TEST(FileIdentity, EverySpellingOfOnePlaceIsOneIdentity) {
  TempFolder folder;
  fs::create_directories(folder / "mods" / "a");
  write_file(folder / "mods" / "a" / "t.json", "{}");
  fs::create_hard_link(folder / "mods" / "a" / "t.json", folder / "hard.json");
  fs::create_directory_symlink("mods/a", folder / "linked");

  const FileIdentity file = identity(folder / "mods" / "a" / "t.json");
  EXPECT_EQ(identity(folder / "hard.json"), file);
  EXPECT_EQ(identity(folder / "linked" / "t.json"), file);
  EXPECT_EQ(identity(folder / "mods" / ".." / "mods" / "a" / "." / "t.json"), file);

  const FileIdentity mod = identity(folder / "mods" / "a");
  EXPECT_EQ(identity(folder / "linked"), mod);
  EXPECT_EQ(identity(folder / "mods" / "a" / ""), mod);
  EXPECT_NE(mod, file);
  EXPECT_NE(identity(folder / "mods"), mod);
}

TEST(FileIdentity, NoFollowNamesTheLinkItself) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  fs::create_directory_symlink("real", folder / "link");
  const FileIdentity target = identity(folder / "real");
  EXPECT_EQ(identity(folder / "link", Links::Follow), target);
  EXPECT_NE(identity(folder / "link", Links::NoFollow), target);
  EXPECT_EQ(identity(folder / "real", Links::NoFollow), target);
}

TEST(FileIdentity, DistinctFilesOrderOneWay) {
  TempFolder folder;
  write_file(folder / "a", "");
  write_file(folder / "b", "");
  const FileIdentity a = identity(folder / "a");
  const FileIdentity b = identity(folder / "b");
  ASSERT_NE(a, b);
  EXPECT_NE(a < b, b < a);
  EXPECT_FALSE(a < a);
}

TEST(FileIdentity, NothingThereIsAnError) {
  TempFolder folder;
  fs::create_symlink("gone", folder / "dangling");
  EXPECT_FALSE(identity_of(folder / "absent", Links::Follow).ok());
  EXPECT_FALSE(identity_of(folder / "dangling", Links::Follow).ok());
  EXPECT_TRUE(identity_of(folder / "dangling", Links::NoFollow).ok());
}

}  // namespace
}  // namespace zavrin::test
