/*
 * Checks the folder walk against small trees built in a temporary folder: which files it lists, in
 * what order, and what it passes over. The tests create files through the fixture, run
 * walk_json_files on the root's text, and compare paths cut down to the part below the root. Names
 * that are no text, links and unlistable folders depend on the platform, so those tests ask a
 * helper first and skip where they cannot be had. The unlistable folder is walked in a child
 * process, whose result comes back as text.
 */
#include "runs/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/native_paths.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Paths relative to `root` with "/" between the parts.
std::vector<std::string> relative_to(const fs::path& root, const std::vector<std::string>& full_paths) {
  std::vector<std::string> paths;
  // The trailing separator belongs to the prefix, so a path in a sibling folder whose name merely
  // starts like the root does not pass, and what is left after the cut has no leading separator.
  std::string prefix = root.string() + native_separators("|");
  for (const std::string& full : full_paths) {
    EXPECT_EQ(full.rfind(prefix, 0), 0u) << full;
    paths.push_back(io::generic_utf8_of(io::path_from_utf8(full.substr(prefix.size()))));
  }
  return paths;
}

// Paths of the walked files relative to the root, in walk order.
std::vector<std::string> walked(const fs::path& root) {
  std::vector<std::string> full_paths;
  for (const WalkedFile& file : walk_json_files(root.string())) full_paths.push_back(file.path());
  return relative_to(root, full_paths);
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

// A full stop sorts before a digit, so a.json comes before a0.json. The folder a.json.d comes last
// in spite of its name, because files precede sub-folders.
TEST_F(FolderWalk, NamesInCodePointOrder) {
  for (const char* rel : {"한.json", "a.json", "_.json", "Z.json", "B.json", "a0.json", "a.json.d/x.json"})
    touch(rel);
  // Byte order of UTF-8: upper case before "_" before lower case before Hangul.
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"B.json", "Z.json", "_.json", "a.json", "a0.json",
                                                      "한.json", "a.json.d/x.json"}));
}

TEST_F(FolderWalk, OnlyJsonFilesWhateverTheirLetterCase) {
  for (const char* rel : {"a.JSON", "b.Json", "c.json.bak", "d.txt", "json", ".json", "e.jsonl"}) touch(rel);
  // A folder with a data file's name must not be listed as a file.
  fs::create_directories(root() / u8"folder.json");
  // A name that is nothing but the extension counts as a data file, while json without the dot
  // does not.
  EXPECT_EQ(walked(root()), (std::vector<std::string>{".json", "a.JSON", "b.Json"}));
}

TEST_F(FolderWalk, NamesThatAreNotUtf8ArePassedOverAndNamed) {
  const std::vector<fs::path> names = names_that_are_no_text();
  if (names.empty()) GTEST_SKIP() << NO_NAMES_THAT_ARE_NO_TEXT_HERE;
  touch("good.json");
  for (const fs::path& name : names) {
    fs::path data_file = root() / name;
    // The += adds to the last name itself, where / would start a child; the result is a file
    // beside the folder called name.
    data_file += u8".json";
    write_file(data_file, "{}");
    write_file(root() / name / u8"inner.json", "{}");
    fs::path other_file = root() / name;
    other_file += u8".txt";
    write_file(other_file, "not a data file: not named");
  }
  std::vector<std::string> passed_over;
  std::vector<std::string> found;
  for (const WalkedFile& file : walk_json_files(root().string(), &passed_over)) found.push_back(file.path());
  EXPECT_EQ(relative_to(root(), found), (std::vector<std::string>{"good.json"}));
  // Each name as a folder and as a data file, what is no text shown as
  // U+FFFD; the other file is no data file and goes unnamed.
  const std::vector<std::string> named = relative_to(root(), passed_over);
  // Each name gives two entries, its folder and its .json file: three names would give six, three
  // of them ending in .json.
  EXPECT_EQ(named.size(), 2 * names.size());
  const auto data_files = std::count_if(named.begin(), named.end(), [](const std::string& name) {
    return std::string_view(name).ends_with(".json");
  });
  EXPECT_EQ(static_cast<std::size_t>(data_files), names.size());
  for (const std::string& name : named) {
    EXPECT_EQ(name.rfind("bad", 0), 0u) << name;
    EXPECT_NE(name.find("\uFFFD"), std::string::npos) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;  // the folder's inner file is never reached
  }
}

TEST_F(FolderWalk, LinksToFoldersAreNeitherFollowedNorFiles) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  touch("sub/a.json");
  fs::create_directory_symlink(root(), root() / u8"loop.json");  // a link loop named like a data file
  // Followed, this link would lead from sub back into sub and yield sub/again/a.json.
  fs::create_directory_symlink(root() / u8"sub", root() / u8"sub/again");
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"sub/a.json"}));
}

TEST_F(FolderWalk, LinksToFilesAreFilesEvenWhenDangling) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  touch("target.txt");
  fs::create_symlink(root() / u8"target.txt", root() / u8"link.json");
  // Nothing called nowhere exists, so the link cannot be resolved. Its own name decides that it is
  // listed, just as link.json is listed although its target is a .txt file.
  fs::create_symlink(root() / u8"nowhere", root() / u8"dangling.json");
  EXPECT_EQ(walked(root()), (std::vector<std::string>{"dangling.json", "link.json"}));
}

TEST_F(FolderWalk, TheRootIsWalkedThroughALink) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  touch("real/a.json");
  fs::create_directory_symlink(root() / u8"real", root() / u8"linked");
  std::vector<WalkedFile> files = walk_json_files((root() / u8"linked").string());
  ASSERT_EQ(files.size(), 1u);
  // The folder text keeps the link's name as the caller gave it and is not resolved to real.
  EXPECT_EQ(files[0].folder, (root() / u8"linked").string());
  EXPECT_EQ(files[0].name, "a.json");
}

TEST_F(FolderWalk, FolderTextIsTheRootJoinedWithTheSubFolders) {
  touch("Data/x/y.json");
  std::vector<WalkedFile> files = walk_json_files(root().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].folder, root().string() + native_separators("|Data|x"));
}

TEST_F(FolderWalk, NoFilesBelowARootThatIsMissingOrAFile) {
  touch("file.json");
  EXPECT_TRUE(walk_json_files((root() / u8"missing").string()).empty());
  EXPECT_TRUE(walk_json_files((root() / u8"file.json").string()).empty());
}

// The walk, in a child process without root's right to list any folder
// when the tests run as root. Paths relative to `root`, one per line.
std::string walk_unprivileged(const fs::path& root) {
  // A child that fails gives no value, and the text put in its place cannot match the expected
  // list.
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
  if (!can_run_unprivileged()) GTEST_SKIP() << "no child without the right to list every folder here";
  touch("a.json");
  touch("locked/b.json");
  touch("locked/deeper/c.json");
  touch("open/d.json");
  // Everything readable by everyone but the locked folder.
  open_to_everyone(root());
  fs::permissions(root() / u8"locked", fs::perms::none);
  EXPECT_EQ(walk_unprivileged(root()), "a.json\nopen/d.json\n");
  // Without these rights back, an owner who is not root could not list or remove what is in the
  // folder. The check above does not end the test when it fails, so this line is reached either
  // way.
  fs::permissions(root() / u8"locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace zavrin::test
