#include "runs/clean_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

bool folder_is_empty(const fs::path& folder) {
  return fs::directory_iterator(folder) == fs::directory_iterator();
}

TEST(CleanFolder, DeletesFilesLinksAndFoldersButNoLinkTargetAndKeepsTheFolder) {
  TempFolder dir;
  const fs::path save = dir.path() / u8"save";
  const fs::path outside = dir.path() / u8"outside";
  write_file(outside / u8"kept.json", "{}");
  write_file(outside / u8"tree" / u8"deep.json", "[]");

  write_file(save / u8"a.json", "{}");
  write_file(save / u8"sub" / u8"deeper" / u8"b.json", "{}");
  write_file(save / u8"sub" / u8"c.txt", "x");
  if (can_make_links()) {
    fs::create_symlink(outside / u8"kept.json", save / u8"file-link.json");
    fs::create_directory_symlink(outside / u8"tree", save / u8"folder-link");
    fs::create_symlink(dir.path() / u8"nowhere", save / u8"dangling-link");
    // A link inside a deleted folder goes without its target either.
    fs::create_directory_symlink(outside / u8"tree", save / u8"sub" / u8"inner-link");
  }

  const CleanResult result = clean_folder(save.string());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(fs::is_directory(save));
  EXPECT_TRUE(folder_is_empty(save));
  EXPECT_EQ(read_file(outside / u8"kept.json"), "{}");
  EXPECT_EQ(read_file(outside / u8"tree" / u8"deep.json"), "[]");
}

TEST(CleanFolder, AnEmptyFolderStaysAsItIs) {
  TempFolder dir;
  const CleanResult result = clean_folder(dir.str());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(CleanFolder, AFolderThatCannotBeListedFailsWithItsPath) {
  TempFolder dir;
  write_file(dir.path() / u8"file.json", "{}");
  for (const fs::path& folder : {dir.path() / u8"missing", dir.path() / u8"file.json"}) {
    SCOPED_TRACE(folder.string());
    const CleanResult result = clean_folder(folder.string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind(folder.string() + ": ", 0), 0u) << result.error;
  }
  EXPECT_EQ(read_file(dir.path() / u8"file.json"), "{}");
}

}  // namespace
}  // namespace zavrin::test
