#include "io/file_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "io/path_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, GivesEveryByteAsItIs) {
  TempFolder folder;
  std::string bytes = "\xEF\xBB\xBF{\r\n\"a\": \"\0\xFF\"\r}";
  bytes += std::string(200000, 'x');  // more than one read's buffer
  bytes += "\r\n";
  write_file(folder / u8"data.json", bytes);
  FileBytes read = io::read_file(folder / u8"data.json");
  ASSERT_TRUE(read.ok()) << read.error.text();
  EXPECT_EQ(read.bytes, bytes);
  EXPECT_EQ(read.error.kind, FileErrorKind::None);
}

TEST(ReadFile, EmptyFileIsEmptyBytes) {
  TempFolder folder;
  write_file(folder / u8"empty", "");
  FileBytes read = io::read_file(folder / u8"empty");
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, "");
}

TEST(ReadFile, ReadsThroughALink) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  TempFolder folder;
  write_file(folder / u8"real.ini", "[s]");
  fs::create_symlink(u8"real.ini", folder / u8"link.ini");
  FileBytes read = io::read_file(folder / u8"link.ini");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, "[s]");
}

struct FailureCase {
  const char* name;
  fs::path (*make)(const TempFolder& folder);  // the path to read
  FileErrorKind kind;
  const char* reason;
  bool (*possible)() = nullptr;  // whether this system can make the case; always when null
};

TEST(ReadFile, NamesTheKindAndTheReasonOfEveryFailure) {
  const FailureCase cases[] = {
      {"missing", [](const TempFolder& f) { return f / u8"absent.json"; }, FileErrorKind::NotFound,
       "No such file or directory"},
      {"below a file",
       [](const TempFolder& f) {
         write_file(f / u8"plain", "x");
         return f / u8"plain" / u8"inner.json";
       },
       FileErrorKind::NotFound, "Not a directory"},
      {"dangling link",
       [](const TempFolder& f) {
         fs::create_symlink(u8"gone", f / u8"link.json");
         return f / u8"link.json";
       },
       FileErrorKind::NotFound, "No such file or directory", can_make_links},
      {"folder",
       [](const TempFolder& f) {
         fs::create_directory(f / u8"sub.json");
         return f / u8"sub.json";
       },
       FileErrorKind::IsDirectory, "Is a directory"},
      // No writer: without the non-blocking open this would wait forever.
      {"pipe",
       [](const TempFolder& f) {
         EXPECT_TRUE(make_fifo(f / u8"pipe.json"));
         return f / u8"pipe.json";
       },
       FileErrorKind::NotRegularFile, "Not a regular file", have_fifos},
      {"device", [](const TempFolder&) { return io::path_from_utf8(endless_device()); },
       FileErrorKind::NotRegularFile, "Not a regular file"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.possible != nullptr && !c.possible()) continue;
    TempFolder folder;
    const fs::path path = c.make(folder);
    FileBytes read = io::read_file(path);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error.kind, c.kind);
    EXPECT_EQ(read.error.reason(), c.reason);
    EXPECT_EQ(read.error.text(), "cannot read " + path.string() + ": " + c.reason);
    EXPECT_EQ(read.error.path, path);
    EXPECT_EQ(read.bytes, "");
  }
}

TEST(ReadFile, FileThatMayNotBeOpenedIsCannotOpen) {
  if (!rights_keep_us_out()) GTEST_SKIP() << RIGHTS_DO_NOT_KEEP_US_OUT;
  TempFolder folder;
  write_file(folder / u8"locked", "secret");
  fs::permissions(folder / u8"locked", fs::perms::none);
  FileBytes read = io::read_file(folder / u8"locked");
  EXPECT_EQ(read.error.kind, FileErrorKind::CannotOpen);
  EXPECT_EQ(read.error.reason(), "Permission denied");
}

TEST(ReadFile, FolderThatMayNotBeOpenedIsStillAFolder) {
  if (!rights_keep_us_out()) GTEST_SKIP() << RIGHTS_DO_NOT_KEEP_US_OUT;
  TempFolder folder;
  fs::create_directory(folder / u8"closed");
  fs::permissions(folder / u8"closed", fs::perms::owner_exec);
  FileBytes read = io::read_file(folder / u8"closed");
  fs::permissions(folder / u8"closed", fs::perms::owner_all);
  EXPECT_EQ(read.error.kind, FileErrorKind::IsDirectory);
  EXPECT_EQ(read.error.reason(), "Permission denied");
}

TEST(ReadFile, AFileTooLargeForMemoryIsAFailureNotAnAbort) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit here (AddressSanitizer, Windows)";
  TempFolder folder;
  const fs::path path = folder / u8"huge.json";
  write_file(path, "");
  fs::resize_file(path, std::uintmax_t{1} << 30);  // sparse: no disk is used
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
