/*
 * Checks that clean_folder() empties a folder by moving its entries into a holding folder inside
 * it, and that the returned hold can end in three ways: discard() deletes the entries, restore()
 * puts them back, and destruction without either call puts them back too. The fixture builds a
 * tree of nested files and links, so each outcome can be compared with the starting state and with
 * the link targets outside. The refusal tests set up a mount point, a folder without write
 * permission and paths that cannot be listed, and expect an error with nothing moved.
 */
#include "runs/clean_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// <root>/save     the folder emptied
// <root>/outside  what its links lead to
class CleanFolderTest : public ::testing::Test {
 protected:
  // A skip in SetUp() also keeps the test body from running, so the tests can rely on the links
  // being there.
  void SetUp() override {
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
    write_file(outside() / u8"kept.json", "{}");
    write_file(outside() / u8"tree" / u8"deep.json", "[]");
    write_file(save() / u8"a.json", "{}");
    write_file(save() / u8"sub" / u8"deeper" / u8"b.json", "{}");
    write_file(save() / u8"sub" / u8"c.txt", "x");
    fs::create_symlink(outside() / u8"kept.json", save() / u8"file-link.json");
    fs::create_directory_symlink(outside() / u8"tree", save() / u8"folder-link");
    // Nothing creates the target, so a check that follows this link reports it as absent although
    // the link itself exists.
    fs::create_symlink(root() / u8"nowhere", save() / u8"dangling-link");
    // A link inside a moved folder goes without its target either.
    fs::create_directory_symlink(outside() / u8"tree", save() / u8"sub" / u8"inner-link");
  }
  fs::path root() const { return dir_.path(); }
  fs::path save() const { return root() / u8"save"; }
  fs::path outside() const { return root() / u8"outside"; }

  // Direct entries of save in alphabetical order. The vectors are compared position by position,
  // so an entry added in SetUp() must be inserted here at its sorted place.
  static const Names& names_before() {
    static const Names names = {"a.json", "dangling-link", "file-link.json", "folder-link", "sub"};
    return names;
  }
  // Files reached through the links are left out on purpose: kept.json and deep.json belong to
  // outside, so a listing that followed links would not match.
  const FolderContents& contents_before() const {
    static const FolderContents contents = {
        {"a.json", "{}"}, {"sub/c.txt", "x"}, {"sub/deeper/b.json", "{}"}};
    return contents;
  }
  void expect_outside_untouched() const {
    EXPECT_EQ(folder_contents(outside()), (FolderContents{{"kept.json", "{}"}, {"tree/deep.json", "[]"}}));
    // symlink_status() does not follow links, so this also fails if a dangling link was left at
    // that name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / u8"nowhere")));
  }
  // The names catch a leftover holding folder or new file, the contents catch a changed file, and
  // the link checks catch a link that came back as a copy of its target.
  void expect_as_before() const {
    EXPECT_EQ(entry_names(save()), names_before());
    EXPECT_EQ(folder_contents(save()), contents_before());
    EXPECT_TRUE(fs::is_symlink(save() / u8"file-link.json"));
    EXPECT_TRUE(fs::is_symlink(save() / u8"sub" / u8"inner-link"));
    expect_outside_untouched();
  }

  TempFolder dir_;
};

TEST_F(CleanFolderTest, MovesEverythingAsideAndDiscardDeletesItButNoLinkTarget) {
  CleanResult cleaned = clean_folder(save().string());
  ASSERT_TRUE(cleaned.ok()) << cleaned.error;
  ASSERT_TRUE(cleaned.held.active());
  // Only the hidden holding folder is left, with everything in it.
  EXPECT_EQ(entry_names(save()), Names{cleaned.held.holding_name()});
  EXPECT_EQ(entry_names(save() / io::path_from_utf8(cleaned.held.holding_name())), names_before());
  expect_outside_untouched();

  EXPECT_EQ(cleaned.held.discard(), "");
  EXPECT_FALSE(cleaned.held.active());
  // Only the content may go; the emptied folder itself has to survive.
  EXPECT_TRUE(fs::is_directory(save()));
  EXPECT_EQ(entry_names(save()), Names{});
  expect_outside_untouched();
}

TEST_F(CleanFolderTest, RestoreDeletesWhatWasWrittenSinceAndPutsEverythingBack) {
  CleanResult cleaned = clean_folder(save().string());
  ASSERT_TRUE(cleaned.ok()) << cleaned.error;
  // What a merge wrote before it failed, one file replacing an old name.
  write_file(save() / u8"a.json", "half of the new");
  write_file(save() / u8"new" / u8"n.json", "new");
  // a.json now exists both in save and among the held entries. The held "{}" must win over "half
  // of the new", and the folder new must vanish with its file.
  EXPECT_EQ(cleaned.held.restore(), "");
  EXPECT_FALSE(cleaned.held.active());
  expect_as_before();
}

TEST_F(CleanFolderTest, ContentHeldButNeverEndedComesBack) {
  { CleanResult cleaned = clean_folder(save().string()); }
  expect_as_before();
}

// The mount point lies three levels down, so looking at the direct entries of save would miss it.
// The whole tree has to be examined before the first move.
TEST_F(CleanFolderTest, AMountPointAnywhereInsideRefusesTheCleanAndMovesNothing) {
  fs::create_directories(save() / u8"sub" / u8"deeper" / u8"mnt");
  // The bind mount shows outside/tree inside save, so a deletion that descended into mnt would
  // remove the real deep.json.
  TestMount mount = TestMount::bind(outside() / u8"tree", save() / u8"sub" / u8"deeper" / u8"mnt");
  if (!mount.ok()) GTEST_SKIP() << mount.refusal();
  CleanResult cleaned = clean_folder(save().string());
  EXPECT_FALSE(cleaned.ok());
  EXPECT_FALSE(cleaned.held.active());
  EXPECT_EQ(cleaned.error, "다른 파일 시스템이 연결된 곳(마운트 지점)이 있어 아무것도 지우지 않았습니다: " +
                               (save() / u8"sub" / u8"deeper" / u8"mnt").string());
  // While mounted, mnt shows deep.json inside save and cannot be removed, so the mount and then
  // its folder go before the comparison.
  mount.unmount();
  fs::remove(save() / u8"sub" / u8"deeper" / u8"mnt");
  expect_as_before();
}

// Moving sub needs no write access to deeper, but deleting b.json from it later does. The refusal
// therefore has to come before the move, not at discard().
TEST_F(CleanFolderTest, AFolderWhoseEntriesMayNotChangeRefusesTheCleanAndMovesNothing) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root cannot become nobody here, and root may change anything";
  open_to_everyone(root());
  fs::permissions(save() / u8"sub" / u8"deeper",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The outcome comes back as text, with "cleaned" for success, so an unexpected success shows up
  // as a plain mismatch below.
  std::optional<std::string> error = run_unprivileged([&] {
    CleanResult cleaned = clean_folder(save().string());
    return cleaned.ok() ? std::string("cleaned") : cleaned.error;
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, (save() / u8"sub" / u8"deeper").string() +
                        ": 권한이 없습니다 (Permission denied) (아무것도 지우지 않았습니다)");
  expect_as_before();
}

// An inactive hold does not mean failure: with nothing to move, ok() is true while active() is
// false.
TEST_F(CleanFolderTest, AnEmptyFolderStaysAsItIsAndHoldsNothing) {
  TempFolder empty;
  CleanResult cleaned = clean_folder(empty.str());
  ASSERT_TRUE(cleaned.ok()) << cleaned.error;
  EXPECT_FALSE(cleaned.held.active());
  EXPECT_EQ(entry_names(empty.path()), Names{});
}

TEST_F(CleanFolderTest, AFolderThatCannotBeListedFailsWithItsPath) {
  for (const fs::path& folder : {root() / u8"missing", save() / u8"a.json"}) {
    SCOPED_TRACE(folder.string());
    const CleanResult result = clean_folder(folder.string());
    EXPECT_FALSE(result.ok());
    // rfind() with position 0 can match only at the start, which makes this a prefix test and
    // leaves the wording after the path open.
    EXPECT_EQ(result.error.rfind(folder.string() + ": ", 0), 0u) << result.error;
  }
  expect_as_before();
}

}  // namespace
}  // namespace zavrin::test
