/*
 * Checks that moving an entry carries the entry itself, link or not, and that a taken name is
 * refused. Each test fills a temporary folder of its own, calls move_entry and then reads the disk
 * back to see what moved and what stayed. The returned error code converts to false on success.
 */
#include "io/move_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

TEST(MoveEntry, MovesFilesFoldersAndLinksThemselves) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  TempFolder dir;
  write_file(dir / u8"from" / u8"a.json", "a");
  write_file(dir / u8"from" / u8"sub" / u8"b.json", "b");
  write_file(dir / u8"outside.json", "outside");
  fs::create_symlink(dir / u8"outside.json", dir / u8"from" / u8"link");
  fs::create_directory(dir / u8"to");
  for (const char* name : {"a.json", "sub", "link"}) {
    EXPECT_FALSE(move_entry(dir / u8"from" / path_from_utf8(name), dir / u8"to" / path_from_utf8(name)))
        << name;
  }
  EXPECT_EQ(entry_names(dir / u8"from"), std::vector<std::string>{});
  EXPECT_EQ(folder_contents(dir / u8"to"), (FolderContents{{"a.json", "a"}, {"sub/b.json", "b"}}));
  EXPECT_TRUE(fs::is_symlink(dir / u8"to" / u8"link"));
  // The link's target has to stay where it was, with its bytes: only the link changes folder.
  EXPECT_EQ(read_file(dir / u8"outside.json"), "outside");
}

TEST(MoveEntry, NeverReplacesWhatIsThere) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  TempFolder dir;
  write_file(dir / u8"a", "a");
  write_file(dir / u8"b", "b");
  fs::create_symlink(dir / u8"nowhere", dir / u8"dangling");
  EXPECT_EQ(move_entry(dir / u8"a", dir / u8"b"), std::make_error_code(std::errc::file_exists));
  // A dangling link still occupies its name. fs::exists follows links and would call the name
  // free, so a check made that way would let the link be replaced.
  EXPECT_EQ(move_entry(dir / u8"a", dir / u8"dangling"), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(read_file(dir / u8"a"), "a");
  EXPECT_EQ(read_file(dir / u8"b"), "b");
  EXPECT_FALSE(fs::exists(dir / u8"nowhere"));
}

}  // namespace
}  // namespace zavrin::test
