/*
 * Checks that two paths can be compared by where they lead on disk rather than by how they are
 * spelt. real_place turns a path into a RealPlace, whose missing member holds the names that do
 * not exist yet; lies_within and same_place then compare two such values. The fixture builds one
 * small tree with links in it, and most places are named relative to its root.
 */
#include "io/real_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// <root>/game/Data/sub       a folder that must not be written into
// <root>/game/Data/t.json
// <root>/link -> game/Data   another way to it
// <root>/other
class RealPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
    fs::create_directories(root() / u8"game" / u8"Data" / u8"sub");
    fs::create_directories(root() / u8"other");
    write_file(root() / u8"game" / u8"Data" / u8"t.json", "{}");
    // A relative target is read from the folder that holds the link, so this one leads to
    // game/Data below the root.
    fs::create_directory_symlink(u8"game/Data", root() / u8"link");
    fs::create_symlink(root() / u8"game" / u8"Data" / u8"t.json", root() / u8"file-link");
  }
  fs::path root() const { return dir_.path(); }
  RealPlace at(const std::string& relative) const { return real_place(root() / path_from_utf8(relative)); }

  TempFolder dir_;
};

struct WithinCase {
  const char* inner;
  const char* outer;
  bool within;
};

// For "link/../Data/sub", link leads to game/Data, ".." from there to game, and Data/sub to
// game/Data/sub, which is within game. Dropping "link/.." as text would give Data/sub below the
// root, which does not exist. Missing names are compared whole and in order: "newer" is not below
// "new", and "new" is not below "new/deeper".
TEST_F(RealPlaceTest, EverySpellingOfAPlaceLiesWithinIt) {
  const WithinCase cases[] = {
      {"game/Data", "game/Data", true},
      {"link", "game/Data", true},
      {"game/Data", "link", true},
      {"link/sub", "game/Data", true},
      {"other/../game/./Data/sub", "game/Data", true},
      {"link/../Data/sub", "game", true},  // ".." after a link leads from its target
      {"file-link", "game/Data", true},
      {"game/Data/t.json", "game/Data/t.json", true},
      {"game", "game/Data", false},
      {"other", "game/Data", false},
      {"game/Data/Sub", "game/Data/sub", false},  // letter case counts here
      // Not there yet: the names below the last part that is.
      {"link/new/deeper", "game/Data", true},
      {"game/Data/new/deeper", "link/new", true},
      {"game/Data/new", "link/new/deeper", false},
      {"game/Data/newer", "game/Data/new", false},
      {"absent/../game/Data/sub", "link", true},
      {"absent/x", "absent", true},
      {"other", "absent", false},
  };
  for (const WithinCase& c : cases) {
    SCOPED_TRACE(std::string(c.inner) + " within " + c.outer);
    EXPECT_EQ(lies_within(at(c.inner), at(c.outer)), c.within);
  }
}

TEST_F(RealPlaceTest, SamePlaceNeedsBothWays) {
  EXPECT_TRUE(same_place(at("link"), at("game/Data")));
  EXPECT_TRUE(same_place(at("link/new"), at("game/Data/new")));
  // link/sub lies within game/Data but not the reverse, so one direction alone is not enough.
  EXPECT_FALSE(same_place(at("link/sub"), at("game/Data")));
}

TEST_F(RealPlaceTest, ARelativePathIsTakenFromTheWorkingDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(root() / u8"game");
  const RealPlace relative = real_place(u8"Data/sub/new");
  // The working directory belongs to the whole process, so it is put back at once. The RealPlace
  // already taken must keep its meaning after the change.
  fs::current_path(before);
  EXPECT_TRUE(lies_within(relative, at("link/sub")));
  EXPECT_EQ(relative.missing, std::vector<std::string>{"new"});
}

TEST_F(RealPlaceTest, ABindMountIsThePlaceItShows) {
  fs::create_directories(root() / u8"bound");
  TestMount mount = TestMount::bind(root() / u8"game" / u8"Data", root() / u8"bound");
  if (!mount.ok()) GTEST_SKIP() << mount.refusal();
  EXPECT_TRUE(same_place(at("bound"), at("game/Data")));
  EXPECT_TRUE(lies_within(at("bound/sub/new"), at("link")));
  EXPECT_FALSE(lies_within(at("bound"), at("game/Data/sub")));
}

}  // namespace
}  // namespace zavrin::test
