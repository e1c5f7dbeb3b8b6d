/*
 * Checks how temporary entries are recognised by name, which of them a cleanup removes, and that a
 * new holding folder fits the same pattern. is_temp_name is given the name alone;
 * remove_stale_temp_files also weighs age, kind and place before it deletes, and returns how many
 * entries went. A holding folder is thus open to the cleanup once it is old enough, as the second
 * test shows with a folder named like one.
 */
#include "io/temp_files.h"

#include <gtest/gtest.h>

#include <ctime>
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

struct NameCase {
  const char* name;
  bool temp;
};

TEST(TempFiles, OnlyTheExactPatternIsATemporaryName) {
  const NameCase cases[] = {
      {".items.json.tmp-a1B2c3", true},
      {".zavrin-previous.tmp-ZZZZZZ", true},
      {".x.tmp-000000", true},
      {"items.json.tmp-a1B2c3", false},    // not hidden
      {"..tmp-a1B2c3", false},             // no name
      {".items.json.tmp-a1B2c", false},    // five letters
      {".items.json.tmp-a1B2c3d", false},  // seven
      {".items.json.tmp-a1B2_3", false},
      {".items.json.temp-a1B2c3", false},
      {".items.json", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(is_temp_name(c.name), c.temp) << c.name;
}

// On failure ASSERT_TRUE leaves only this helper, not the test that called it.
void age(const fs::path& path, std::time_t seconds) { ASSERT_TRUE(set_changed_ago(path, seconds)) << path; }

TEST(TempFiles, OnlyOurOwnOldTemporaryEntriesAreRemoved) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  TempFolder dir;
  const std::time_t day = 24 * 60 * 60;
  write_file(dir / u8".t.json.tmp-aaaaaa", "half");
  write_file(dir / u8".zavrin-previous.tmp-bbbbbb" / u8"old.json", "old");
  write_file(dir / u8".t.json.tmp-cccccc", "being written now");
  write_file(dir / u8".other.tmp-dddddd" / u8"x", "a folder that is not ours");
  write_file(dir / u8"t.json", "data");
  write_file(dir / u8"sub" / u8".t.json.tmp-eeeeee", "below: not this folder's");
  write_file(dir / u8"outside.json", "outside");
  fs::create_symlink(dir / u8"outside.json", dir / u8".link.tmp-ffffff");
  // The ages are set after all the writing, because putting a file into a folder renews the
  // folder's own change time.
  for (const char* name : {".t.json.tmp-aaaaaa", ".zavrin-previous.tmp-bbbbbb", ".other.tmp-dddddd", "t.json",
                           ".link.tmp-ffffff"}) {
    age(dir / name, day + 60);
  }
  age(dir / u8"sub" / u8".t.json.tmp-eeeeee", day + 60);
  // One minute short of a day, against one minute past it for the others: 86340 seconds is too
  // young to remove, 86460 is old enough.
  age(dir / u8".t.json.tmp-cccccc", day - 60);

  // The two are .t.json.tmp-aaaaaa and .zavrin-previous.tmp-bbbbbb. The old .link and .other
  // entries fit the name pattern too, but one is a link and the other a folder without the
  // .zavrin-previous name.
  EXPECT_EQ(remove_stale_temp_files(dir.path()), 2u);
  EXPECT_EQ(entry_names(dir.path()),
            (std::vector<std::string>{".link.tmp-ffffff", ".other.tmp-dddddd", ".t.json.tmp-cccccc",
                                      "outside.json", "sub", "t.json"}));
  EXPECT_EQ(read_file(dir / u8"outside.json"), "outside");
  EXPECT_TRUE(fs::exists(dir / u8"sub" / u8".t.json.tmp-eeeeee"));
}

TEST(TempFiles, AHoldingFolderIsNewPrivateAndOfThePattern) {
  TempFolder dir;
  TempFolderResult first = create_holding_folder(dir.path());
  TempFolderResult second = create_holding_folder(dir.path());
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.folder, second.folder);
  for (const fs::path& made : {first.folder, second.folder}) {
    EXPECT_EQ(made.parent_path(), dir.path());
    const std::string name = made.filename().string();
    EXPECT_TRUE(is_temp_name(name)) << name;
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(name.rfind(".zavrin-previous.tmp-", 0), 0u) << name;
    if (have_permission_bits()) {
      EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(made));
  }
}

}  // namespace
}  // namespace zavrin::test
