#include "runs/clean_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

bool folder_is_empty(const fs::path& folder) {
  return fs::directory_iterator(folder) == fs::directory_iterator();
}

TEST(CleanFolder, DeletesFilesLinksAndFoldersButNoLinkTargetAndKeepsTheFolder) {
  TempFolder dir;
  const fs::path save = dir.path() / "save";
  const fs::path outside = dir.path() / "outside";
  write_file(outside / "kept.json", "{}");
  write_file(outside / "tree" / "deep.json", "[]");

  write_file(save / "a.json", "{}");
  write_file(save / "sub" / "deeper" / "b.json", "{}");
  write_file(save / "sub" / "c.txt", "x");
  fs::create_symlink(outside / "kept.json", save / "file-link.json");
  fs::create_directory_symlink(outside / "tree", save / "folder-link");
  fs::create_symlink(dir.path() / "nowhere", save / "dangling-link");
  // A link inside a deleted folder goes without its target either.
  fs::create_directory_symlink(outside / "tree", save / "sub" / "inner-link");

  const CleanResult result = clean_folder(save.string());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(fs::is_directory(save));
  EXPECT_TRUE(folder_is_empty(save));
  EXPECT_EQ(read_file(outside / "kept.json"), "{}");
  EXPECT_EQ(read_file(outside / "tree" / "deep.json"), "[]");
}

TEST(CleanFolder, AnEmptyFolderStaysAsItIs) {
  TempFolder dir;
  const CleanResult result = clean_folder(dir.str());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(CleanFolder, AFolderThatCannotBeListedFailsWithItsPath) {
  TempFolder dir;
  write_file(dir.path() / "file.json", "{}");
  for (const fs::path& folder : {dir.path() / "missing", dir.path() / "file.json"}) {
    SCOPED_TRACE(folder.string());
    const CleanResult result = clean_folder(folder.string());
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error.rfind(folder.string() + ": ", 0), 0u) << result.error;
  }
  EXPECT_EQ(read_file(dir.path() / "file.json"), "{}");
}

}  // namespace
}  // namespace zavrin::test
