/*
 * Checks that deleting a tree stays inside it, and that a check made beforehand names the entry
 * that stands in the way. remove_tree returns an error code, false on success;
 * check_tree_removable returns a RemovalCheck with the problem, the path it was found at and an
 * error code. The fixture puts links to a file, to a folder and to nothing into the tree, and the
 * deletion tests compare the outside folder with its state at the start.
 */
#include "io/remove.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// <root>/tree     what is deleted or checked
// <root>/outside  what links and mounts in it lead to
class RemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
    write_file(outside() / u8"kept.json", "outside");
    write_file(outside() / u8"deep" / u8"kept.json", "deep");
    write_file(tree() / u8"a.json", "{}");
    write_file(tree() / u8"sub" / u8"deeper" / u8"b.json", "{}");
    fs::create_symlink(outside() / u8"kept.json", tree() / u8"file-link");
    fs::create_directory_symlink(outside(), tree() / u8"sub" / u8"folder-link");
    fs::create_symlink(root() / u8"nowhere", tree() / u8"dangling");
  }
  fs::path root() const { return dir_.path(); }
  fs::path tree() const { return root() / u8"tree"; }
  fs::path outside() const { return root() / u8"outside"; }
  // Must match what SetUp writes below outside(), since the tests compare against it to show that
  // nothing there changed.
  FolderContents outside_as_made() const { return {{"deep/kept.json", "deep"}, {"kept.json", "outside"}}; }

  TempFolder dir_;
};

TEST_F(RemoveTest, RemoveTreeDeletesEverythingButNoLinksTarget) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  EXPECT_FALSE(remove_tree(tree()));
  // symlink_status does not follow links, so even a dangling link left at the tree's own name
  // would count as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree())));
  EXPECT_EQ(folder_contents(outside()), outside_as_made());
  EXPECT_FALSE(remove_tree(tree())) << "nothing there is no error";
}

TEST_F(RemoveTest, RemoveTreeNeverReachesIntoAMount) {
  fs::create_directories(tree() / u8"sub" / u8"mnt");
  TestMount mount = TestMount::bind(outside(), tree() / u8"sub" / u8"mnt");
  if (!mount.ok()) GTEST_SKIP() << mount.refusal();
  // The later call on mnt itself expects this same error. Had this call removed mnt, the later one
  // would find nothing there and succeed.
  EXPECT_EQ(remove_tree(tree()), std::make_error_code(std::errc::cross_device_link));
  EXPECT_EQ(folder_contents(outside()), outside_as_made());
  // A tree that is a mount itself is not entered either.
  EXPECT_EQ(remove_tree(tree() / u8"sub" / u8"mnt"), std::make_error_code(std::errc::cross_device_link));
  EXPECT_EQ(folder_contents(outside()), outside_as_made());
}

TEST_F(RemoveTest, AnOrdinaryTreeCanBeRemoved) {
  const RemovalCheck check = check_tree_removable(tree());
  EXPECT_TRUE(check.ok()) << check.at << ": " << check.error.message();
}

struct MountCase {
  const char* name;
  const char* mounted;  // below the tree; a folder or a file
  const char* from;     // below outside
};

TEST_F(RemoveTest, AMountAnywhereInsideIsNamed) {
  fs::create_directories(tree() / u8"sub" / u8"deeper" / u8"mnt");
  const MountCase cases[] = {
      {"a folder deep inside", "sub/deeper/mnt", "deep"},
      {"a file bound in place", "a.json", "kept.json"},
  };
  for (const MountCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMount mount = TestMount::bind(outside() / path_from_utf8(c.from), tree() / path_from_utf8(c.mounted));
    if (!mount.ok()) GTEST_SKIP() << mount.refusal();
    const RemovalCheck check = check_tree_removable(tree());
    EXPECT_EQ(check.problem, RemovalProblem::MountPoint);
    EXPECT_EQ(check.at, tree() / path_from_utf8(c.mounted));
  }
}

TEST_F(RemoveTest, AFolderWhoseEntriesMayNotChangeIsNamed) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root cannot become nobody here, and root may change anything";
  // Done first, so that it cannot give back the write bits taken away next.
  open_to_everyone(root());
  // Deleting b.json changes the folder that holds it, so the right that counts is write permission
  // on deeper, not on the file. sub stays writable, and the path reported is deeper.
  fs::permissions(tree() / u8"sub" / u8"deeper",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The verdict comes back as text, made of the problem's number, a space and the path, and is
  // compared with a string built the same way.
  std::optional<std::string> seen = run_unprivileged([&] {
    const RemovalCheck check = check_tree_removable(tree());
    return std::to_string(static_cast<int>(check.problem)) + " " + check.at.string();
  });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, std::to_string(static_cast<int>(RemovalProblem::NoRight)) + " " +
                       (tree() / u8"sub" / u8"deeper").string());
}

TEST_F(RemoveTest, AFolderThatIsNotThereCannotBeExamined) {
  // Unlike remove_tree, which takes an absent tree as success, the check reports it as a problem.
  const RemovalCheck check = check_tree_removable(root() / u8"absent");
  EXPECT_EQ(check.problem, RemovalProblem::CannotExamine);
  EXPECT_EQ(check.error, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace zavrin::test
