#include "runs/folder_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Paths of the walked files relative to the root, in walk order.
std::vector<std::string> walked(const fs::path& root) {
  std::vector<std::string> paths;
  std::string prefix = root.string() + "/";
  for (const WalkedFile& file : walk_json_files(root.string())) {
    std::string full = file.path();
    EXPECT_EQ(full.rfind(prefix, 0), 0u) << full;
    paths.push_back(full.substr(prefix.size()));
  }
  return paths;
}

class FolderWalk : public ::testing::Test {
 protected:
  void touch(const std::string& rel) { write_file(dir_ / rel, "{}"); }
  fs::path root() const { return dir_.path(); }
  TempFolder dir_;
};

TEST_F(FolderWalk, DepthFirstFilesOfAFolderBeforeItsSubFolders) {
  // A breadth-first walk would give m/x, z/c before m/deep/y.
  for (const char* rel :
       {"z/c.json", "m/deep/y.json", "m/x.json", "b.json", "a.json", "m/deep/more/w.json", "m/n/v.json"}) {
    touch(rel);
  }
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"a.json", "b.json", "m/x.json", "m/deep/y.json",
                                                      "m/deep/more/w.json", "m/n/v.json", "z/c.json"}));
}

TEST_F(FolderWalk, NamesInCodePointOrder) {
  for (const char* rel : {"한.json", "a.json", "_.json", "Z.json", "B.json", "a0.json", "a.json.d/x.json"})
    touch(rel);
  // Byte order of UTF-8: upper case before "_" before lower case before Hangul.
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"B.json", "Z.json", "_.json", "a.json", "a0.json",
                                                      "한.json", "a.json.d/x.json"}));
}

TEST_F(FolderWalk, OnlyJsonFilesWhateverTheirLetterCase) {
  for (const char* rel : {"a.JSON", "b.Json", "c.json.bak", "d.txt", "json", ".json", "e.jsonl"}) touch(rel);
  fs::create_directories(root() / u8"folder.json");
  EXPECT_EQ(walked(root()), (std::vector<std::string>{".json", "a.JSON", "b.Json"}));
}

TEST_F(FolderWalk, NamesThatAreNotUtf8ArePassedOver) {
  touch("good.json");
  touch("bad\xFF.json");
  touch("bad\xC0\xAF/inner.json");  // an overlong "/": not UTF-8
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"good.json"}));
}

TEST_F(FolderWalk, LinksToFoldersAreNeitherFollowedNorFiles) {
  touch("sub/a.json");
  fs::create_directory_symlink(root(), root() / u8"loop.json");  // a link loop named like a data file
  fs::create_directory_symlink(root() / u8"sub", root() / u8"sub/again");
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"sub/a.json"}));
}

TEST_F(FolderWalk, LinksToFilesAreFilesEvenWhenDangling) {
  touch("target.txt");
  fs::create_symlink(root() / u8"target.txt", root() / u8"link.json");
  fs::create_symlink(root() / u8"nowhere", root() / u8"dangling.json");
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"dangling.json", "link.json"}));
}

TEST_F(FolderWalk, TheRootIsWalkedThroughALink) {
  touch("real/a.json");
  fs::create_directory_symlink(root() / u8"real", root() / u8"linked");
  std::vector<WalkedFile> files = walk_json_files((root() / u8"linked").string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].folder, (root() / u8"linked").string());
  EXPECT_EQ(files[0].name, "a.json");
}

TEST_F(FolderWalk, FolderTextIsTheRootJoinedWithTheSubFolders) {
  touch("Data/x/y.json");
  std::vector<WalkedFile> files = walk_json_files(root().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].folder, root().string() + "/Data/x");
}

TEST_F(FolderWalk, NoFilesBelowARootThatIsMissingOrAFile) {
  touch("file.json");
  EXPECT_TRUE(walk_json_files((root() / u8"missing").string()).empty());
  EXPECT_TRUE(walk_json_files((root() / u8"file.json").string()).empty());
}

// The walk, in a child process without root's right to list any folder
// when the tests run as root. Paths relative to `root`, one per line.
std::string walk_unprivileged(const fs::path& root) {
  const std::optional<std::string> lines = run_unprivileged([&root] {
    std::string found;
    for (const WalkedFile& file : walk_json_files(root.string())) {
      found += file.path().substr(root.string().size() + 1) + "\n";
    }
    return found;
  });
  return lines.value_or("child failed");
}

TEST_F(FolderWalk, AFolderThatCannotBeListedIsPassedOverWithEverythingBelowIt) {
  touch("a.json");
  touch("locked/b.json");
  touch("locked/deeper/c.json");
  touch("open/d.json");
  // Everything readable by everyone but the locked folder.
  open_to_everyone(root());
  fs::permissions(root() / u8"locked", fs::perms::none);
  EXPECT_EQ(walk_unprivileged(root()), "a.json\nopen/d.json\n");
  fs::permissions(root() / u8"locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace zavrin::test
