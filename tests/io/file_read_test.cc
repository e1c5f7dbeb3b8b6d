/*
 * Checks that io::read_file gives a file's bytes unchanged, and that a failure comes back as a
 * FileBytes with no bytes and an error that has a kind, a path and a reason. Failures that a few
 * file operations can set up are rows of one table. Those that depend on access rights or on a
 * memory limit have tests of their own, which are skipped where the condition cannot be made.
 */
#include "io/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, GivesEveryByteAsItIs) {
  TempFolder folder;
  std::string bytes = "\xEF\xBB\xBF{\r\n\"a\": \"\0\xFF\"\r}";
  bytes += std::string(200000, 'x');  // more than one read's buffer
  // This short tail would be missing if reading stopped after the last full buffer.
  bytes += "\r\n";
  write_file(folder / "data.json", bytes);
  FileBytes read = io::read_file(folder / "data.json");
  ASSERT_TRUE(read.ok()) << read.error.text();
  EXPECT_EQ(read.bytes, bytes);
  EXPECT_EQ(read.error.kind, FileErrorKind::None);
}

TEST(ReadFile, EmptyFileIsEmptyBytes) {
  TempFolder folder;
  write_file(folder / "empty", "");
  FileBytes read = io::read_file(folder / "empty");
  EXPECT_TRUE(read.ok());
  // No bytes can mean an empty file or a failure; only ok() tells the two apart.
  EXPECT_EQ(read.bytes, "");
}

TEST(ReadFile, ReadsThroughALink) {
  TempFolder folder;
  write_file(folder / "real.ini", "[s]");
  fs::create_symlink("real.ini", folder / "link.ini");
  FileBytes read = io::read_file(folder / "link.ini");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, "[s]");
}

// One way for a read to fail, with the kind and reason expected for it. make sets the case up in
// the given folder and returns the path; as a plain function pointer it accepts only lambdas
// without captures.
struct FailureCase {
  const char* name;
  fs::path (*make)(const TempFolder& folder);  // the path to read
  FileErrorKind kind;
  const char* reason;
};

TEST(ReadFile, NamesTheKindAndTheReasonOfEveryFailure) {
  const FailureCase cases[] = {
      {"missing", [](const TempFolder& f) { return f / "absent.json"; }, FileErrorKind::NotFound,
       "No such file or directory"},
      {"below a file",
       [](const TempFolder& f) {
         // A regular file used as a folder counts as NotFound, while the reason keeps the system's
         // own, more exact words.
         write_file(f / "plain", "x");
         return f / "plain" / "inner.json";
       },
       FileErrorKind::NotFound, "Not a directory"},
      {"dangling link",
       [](const TempFolder& f) {
         fs::create_symlink("gone", f / "link.json");
         return f / "link.json";
       },
       FileErrorKind::NotFound, "No such file or directory"},
      {"folder",
       [](const TempFolder& f) {
         fs::create_directory(f / "sub.json");
         return f / "sub.json";
       },
       FileErrorKind::IsDirectory, "Is a directory"},
      // No writer: without the non-blocking open this would wait forever.
      {"pipe",
       [](const TempFolder& f) {
         ::mkfifo((f / "pipe.json").c_str(), 0600);
         return f / "pipe.json";
       },
       FileErrorKind::NotRegularFile, "Not a regular file"},
      {"device", [](const TempFolder&) { return fs::path("/dev/zero"); }, FileErrorKind::NotRegularFile,
       "Not a regular file"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a folder of its own, so what one of them creates cannot disturb the next.
    TempFolder folder;
    const fs::path path = c.make(folder);
    FileBytes read = io::read_file(path);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error.kind, c.kind);
    EXPECT_EQ(read.error.reason(), c.reason);
    // For the first case the whole text is "cannot read ", the path ending in absent.json, ": "
    // and "No such file or directory".
    EXPECT_EQ(read.error.text(), "cannot read " + path.string() + ": " + c.reason);
    EXPECT_EQ(read.error.path, path);
    EXPECT_EQ(read.bytes, "");
  }
}

TEST(ReadFile, FileThatMayNotBeOpenedIsCannotOpen) {
  // Root passes the permission check, so the failure could not be brought about.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may open any file";
  TempFolder folder;
  write_file(folder / "locked", "secret");
  fs::permissions(folder / "locked", fs::perms::none);
  FileBytes read = io::read_file(folder / "locked");
  EXPECT_EQ(read.error.kind, FileErrorKind::CannotOpen);
  EXPECT_EQ(read.error.reason(), "Permission denied");
}

TEST(ReadFile, FolderThatMayNotBeOpenedIsStillAFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may open any folder";
  TempFolder folder;
  fs::create_directory(folder / "closed");
  // With the execute right alone the folder cannot be opened for reading, but its type can still
  // be looked up through its parent. The kind must come from that type, and the reason from the
  // refused open.
  fs::permissions(folder / "closed", fs::perms::owner_exec);
  FileBytes read = io::read_file(folder / "closed");
  // The rights come back before the checks, so that the folder is accessible again whatever they
  // find.
  fs::permissions(folder / "closed", fs::perms::owner_all);
  EXPECT_EQ(read.error.kind, FileErrorKind::IsDirectory);
  EXPECT_EQ(read.error.reason(), "Permission denied");
}

TEST(ReadFile, AFileTooLargeForMemoryIsAFailureNotAnAbort) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  TempFolder folder;
  const fs::path path = folder / "huge.json";
  write_file(path, "");
  fs::resize_file(path, std::uintmax_t{1} << 30);  // sparse: no disk is used
  // The file is 1 GiB (1 << 30) and the limit leaves 256 MiB (256 << 20), so the content cannot
  // fit. The read runs in a child and its outcome comes back as text, the kind's number first. An
  // uncaught bad_alloc would end the child and leave seen empty.
  std::optional<std::string> seen = run_with_spare_memory(std::size_t{256} << 20, [&] {
    FileBytes read = io::read_file(path);
    return std::to_string(static_cast<int>(read.error.kind)) + " " + read.error.text();
  });
  ASSERT_TRUE(seen.has_value()) << "the reading child died";
  EXPECT_EQ(*seen, std::to_string(static_cast<int>(FileErrorKind::OutOfMemory)) + " cannot read " +
                       path.string() + ": Not enough memory to read it");
}

}  // namespace
}  // namespace zavrin::test
