#include "io/move_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

TEST(MoveEntry, MovesFilesFoldersAndLinksThemselves) {
  TempFolder dir;
  write_file(dir / "from" / "a.json", "a");
  write_file(dir / "from" / "sub" / "b.json", "b");
  write_file(dir / "outside.json", "outside");
  fs::create_symlink(dir / "outside.json", dir / "from" / "link");
  fs::create_directory(dir / "to");
  for (const char* name : {"a.json", "sub", "link"}) {
    EXPECT_FALSE(move_entry(dir / "from" / name, dir / "to" / name)) << name;
  }
  EXPECT_EQ(entry_names(dir / "from"), std::vector<std::string>{});
  EXPECT_EQ(folder_contents(dir / "to"), (FolderContents{{"a.json", "a"}, {"sub/b.json", "b"}}));
  EXPECT_TRUE(fs::is_symlink(dir / "to" / "link"));
  EXPECT_EQ(read_file(dir / "outside.json"), "outside");
}

TEST(MoveEntry, NeverReplacesWhatIsThere) {
  TempFolder dir;
  write_file(dir / "a", "a");
  write_file(dir / "b", "b");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  EXPECT_EQ(move_entry(dir / "a", dir / "b"), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(move_entry(dir / "a", dir / "dangling"), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(read_file(dir / "a"), "a");
  EXPECT_EQ(read_file(dir / "b"), "b");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

}  // namespace
}  // namespace zavrin::test
