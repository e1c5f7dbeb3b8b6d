/*
 * Checks that write_new_file creates a file only under a free name and tells a taken name apart
 * from a failure. The tests are parameterised over Durability, so each runs once with Flush and
 * once with Sync. They look at the folder's listing as well as the result, which would show a
 * leftover temporary file or a wrongly created target.
 */
#include "io/new_file.h"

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

class WriteNewFile : public ::testing::TestWithParam<Durability> {};

TEST_P(WriteNewFile, CreatesTheFileWithTheBytes) {
  TempFolder folder;
  const std::string bytes = "{\r\n    \"a\": \"\0\"\r\n}";
  NewFileResult result = write_new_file(folder / u8"copy", bytes, GetParam());
  ASSERT_TRUE(result.ok()) << result.error.message();
  EXPECT_EQ(read_file(folder / u8"copy"), bytes);
  EXPECT_EQ(entry_names(folder.path()), (Names{"copy"}));
}

TEST_P(WriteNewFile, NeverReplacesAFileOrWritesThroughALink) {
  TempFolder folder;
  write_file(folder / u8"taken", "kept");
  std::vector<const char*> names{"taken"};
  if (can_make_links()) {
    // The target is never made, so a write that went through the link would show up as an entry
    // named "target".
    fs::create_symlink(folder / u8"target", folder / u8"dangling");
    names.push_back("dangling");
  }
  for (const char* name : names) {
    NewFileResult result = write_new_file(folder / name, "new", GetParam());
    EXPECT_EQ(result.outcome, NewFileOutcome::NameTaken) << name;
    EXPECT_FALSE(result.ok()) << name;
    // A taken name is an outcome of its own: ok() is false, yet the error code stays empty.
    EXPECT_FALSE(result.error) << name;
  }
  EXPECT_EQ(read_file(folder / u8"taken"), "kept");
  // No "target" made.
  EXPECT_EQ(entry_names(folder.path()), can_make_links() ? (Names{"dangling", "taken"}) : (Names{"taken"}));
}

TEST_P(WriteNewFile, MissingFolderFailsWithTheReason) {
  TempFolder folder;
  NewFileResult result = write_new_file(folder / u8"absent" / u8"copy", "new", GetParam());
  EXPECT_EQ(result.outcome, NewFileOutcome::Failed);
  EXPECT_EQ(result.error.message(), "No such file or directory");
  // The missing folder is not made on the way, so the listing stays empty.
  EXPECT_EQ(entry_names(folder.path()), Names{});
}

INSTANTIATE_TEST_SUITE_P(BothDurabilities, WriteNewFile,
                         ::testing::Values(Durability::Flush, Durability::Sync));

}  // namespace
}  // namespace zavrin::test
