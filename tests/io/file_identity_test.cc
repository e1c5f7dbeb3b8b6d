/*
 * Checks that identity_of gives one identity to all the tested spellings of a file or folder, and
 * different identities to different places. The tests get their values through the identity helper
 * and compare them with ==, != and <. Parts that need links or names that ignore case run only
 * where the system has them.
 */
#include "io/file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "io/file_name_case.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// A failed lookup is recorded with its path, but the test goes on with whatever identity the
// result holds. ASSERT cannot be used here, as it returns without a value.
FileIdentity identity(const fs::path& path, Links links = Links::Follow) {
  IdentityResult result = identity_of(path, links);
  EXPECT_TRUE(result.ok()) << path << ": " << result.error.message();
  return result.identity;
}

TEST(FileIdentity, EverySpellingOfOnePlaceIsOneIdentity) {
  TempFolder folder;
  fs::create_directories(folder / u8"mods" / u8"a");
  write_file(folder / u8"mods" / u8"a" / u8"t.json", "{}");
  // A hard link is a second name for the same file, so tidying the path text alone could not tell
  // that the two are one.
  fs::create_hard_link(folder / u8"mods" / u8"a" / u8"t.json", folder / u8"hard.json");
  const bool links = can_make_links();
  if (links) fs::create_directory_symlink(u8"mods/a", folder / u8"linked");

  const FileIdentity file = identity(folder / u8"mods" / u8"a" / u8"t.json");
  EXPECT_EQ(identity(folder / u8"hard.json"), file);
  if (links) {
    EXPECT_EQ(identity(folder / u8"linked" / u8"t.json"), file);
  }
  EXPECT_EQ(identity(folder / u8"mods" / u8".." / u8"mods" / u8"a" / u8"." / u8"t.json"), file);
  // Where letter case does not tell names apart, it does not tell files apart.
  if (names_ignore_case()) {
    EXPECT_EQ(identity(folder / u8"MODS" / u8"A" / u8"T.json"), file);
  }

  const FileIdentity mod = identity(folder / u8"mods" / u8"a");
  if (links) {
    EXPECT_EQ(identity(folder / u8"linked"), mod);
  }
  // The empty last part only adds a separator at the end: mods/a/ is the same folder as mods/a.
  EXPECT_EQ(identity(folder / u8"mods" / u8"a" / u8""), mod);
  EXPECT_NE(mod, file);
  EXPECT_NE(identity(folder / u8"mods"), mod);
}

TEST(FileIdentity, NoFollowNamesTheLinkItself) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  TempFolder folder;
  fs::create_directory(folder / u8"real");
  fs::create_directory_symlink(u8"real", folder / u8"link");
  const FileIdentity target = identity(folder / u8"real");
  EXPECT_EQ(identity(folder / u8"link", Links::Follow), target);
  EXPECT_NE(identity(folder / u8"link", Links::NoFollow), target);
  // For something that is not a link, both modes must agree.
  EXPECT_EQ(identity(folder / u8"real", Links::NoFollow), target);
}

TEST(FileIdentity, DistinctFilesOrderOneWay) {
  TempFolder folder;
  write_file(folder / u8"a", "");
  write_file(folder / u8"b", "");
  const FileIdentity a = identity(folder / u8"a");
  const FileIdentity b = identity(folder / u8"b");
  ASSERT_NE(a, b);
  // Exactly one of the two comparisons must hold, as sorted containers need. If both or neither
  // held, the two sides would be equal and this would fail.
  EXPECT_NE(a < b, b < a);
  EXPECT_FALSE(a < a);
}

TEST(FileIdentity, NothingThereIsAnError) {
  TempFolder folder;
  EXPECT_FALSE(identity_of(folder / u8"absent", Links::Follow).ok());
  if (!can_make_links()) return;
  // The link is there but its target is not, so the answer depends on the mode: an error when
  // followed, an identity when not.
  fs::create_symlink(u8"gone", folder / u8"dangling");
  EXPECT_FALSE(identity_of(folder / u8"dangling", Links::Follow).ok());
  EXPECT_TRUE(identity_of(folder / u8"dangling", Links::NoFollow).ok());
}

}  // namespace
}  // namespace zavrin::test
