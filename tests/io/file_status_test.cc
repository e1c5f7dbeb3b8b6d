/*
 * Checks what kind_of and something_exists say about files, folders, links, pipes and absent
 * names. One table holds the expected kind of each name, once with links followed and once
 * without, and rows that the system cannot make are passed over. A loop of links and a folder
 * closed to us are checked apart, because there kind_of must fail when asked to follow, and not
 * answer Missing.
 */
#include "io/file_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// One name with its expected answers: followed goes with Links::Follow and itself with
// Links::NoFollow. In the table the two differ only for links.
struct KindCase {
  const char* name;  // below the test folder
  FileKind followed;
  FileKind itself;
  // What something_exists must say. It goes by the followed kind, so a dangling link gives false
  // although the link itself is there.
  bool exists;
  bool (*possible)() = nullptr;  // whether this system can make the case; always when null
};

TEST(KindOf, TellsWhatIsThereWithAndWithoutFollowingLinks) {
  TempFolder folder;
  write_file(folder / u8"file", "x");
  fs::create_directory(folder / u8"dir");
  const bool links = can_make_links();
  if (links) {
    fs::create_symlink(u8"file", folder / u8"to_file");
    fs::create_directory_symlink(u8"dir", folder / u8"to_dir");
    fs::create_symlink(u8"gone", folder / u8"dangling");
    // A link that leads to its own name is the shortest loop.
    fs::create_symlink(u8"loop", folder / u8"loop");
  }
  if (have_fifos()) {
    ASSERT_TRUE(make_fifo(folder / u8"pipe"));
  }

  // The last row asks for a name below a regular file. That must be Missing like any absent name,
  // not an error.
  const KindCase cases[] = {
      {"file", FileKind::Regular, FileKind::Regular, true},
      {"dir", FileKind::Directory, FileKind::Directory, true},
      {"to_file", FileKind::Regular, FileKind::Link, true, can_make_links},
      {"to_dir", FileKind::Directory, FileKind::Link, true, can_make_links},
      {"dangling", FileKind::Missing, FileKind::Link, false, can_make_links},
      {"pipe", FileKind::Other, FileKind::Other, true, have_fifos},
      {"absent", FileKind::Missing, FileKind::Missing, false},
      {"file/below", FileKind::Missing, FileKind::Missing, false},
  };
  for (const KindCase& c : cases) {
    // Null stands for a case that works everywhere, so it is tested before the call.
    if (c.possible != nullptr && !c.possible()) continue;
    const fs::path path = folder / c.name;
    KindResult followed = kind_of(path, Links::Follow);
    KindResult itself = kind_of(path, Links::NoFollow);
    ASSERT_TRUE(followed.ok()) << c.name << ": " << followed.error.message();
    ASSERT_TRUE(itself.ok()) << c.name << ": " << itself.error.message();
    EXPECT_EQ(followed.kind, c.followed) << c.name;
    EXPECT_EQ(itself.kind, c.itself) << c.name;
    EXPECT_EQ(something_exists(path), c.exists) << c.name;
  }
  // A loop of links cannot be followed to an end: not there, not an answer.
  if (!links) return;
  EXPECT_FALSE(kind_of(folder / u8"loop", Links::Follow).ok());
  EXPECT_FALSE(something_exists(folder / u8"loop"));
  // Not followed, the loop is a link like any other and gives a normal answer.
  EXPECT_EQ(kind_of(folder / u8"loop", Links::NoFollow).kind, FileKind::Link);
}

TEST(KindOf, AFolderThatMayNotBeSearchedIsAnErrorNotMissing) {
  if (!rights_keep_us_out()) GTEST_SKIP() << RIGHTS_DO_NOT_KEEP_US_OUT;
  TempFolder folder;
  fs::create_directory(folder / u8"closed");
  write_file(folder / u8"closed" / u8"file", "x");
  // Without the right to search the folder, the system does not say whether the name is in it. The
  // file does exist, so Missing would be a wrong answer.
  fs::permissions(folder / u8"closed", fs::perms::none);
  KindResult result = kind_of(folder / u8"closed" / u8"file", Links::Follow);
  // The rights come back before the checks, so that the folder is accessible again even if one of
  // them fails.
  fs::permissions(folder / u8"closed", fs::perms::owner_all);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error.message(), "Permission denied");
}

}  // namespace
}  // namespace zavrin::test
