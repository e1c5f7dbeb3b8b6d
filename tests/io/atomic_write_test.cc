/*
 * Checks atomic_write against the real file system: the writing tests build a small tree in a
 * TempFolder, call atomic_write, and then look at the disk as well as at the returned WriteResult.
 * A regular file must end with exactly the new bytes and no extra entry beside it, while links,
 * devices and pipes must stay what they were. The basic cases run once for each durability, and
 * the others choose it themselves. A failed write must give a result that is not ok, and what
 * stood at the target must still be there.
 */
#include "io/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The parameter is the durability, so each TEST_P below runs once with Flush and once with Sync.
class AtomicWrite : public ::testing::TestWithParam<Durability> {};

TEST_P(AtomicWrite, CreatesTheFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  // CRLF line ends and no final newline: a text conversion on the way to the disk would change
  // these bytes.
  std::string bytes = "{\r\n    \"a\": 1\r\n}";
  WriteResult result = atomic_write(folder / "out.json", bytes, GetParam());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(read_file(folder / "out.json"), bytes);
  // The whole list of names is compared, so a temporary file left beside the target would show up
  // as a second name.
  EXPECT_EQ(entry_names(folder.path()), (Names{"out.json"}));
}

TEST_P(AtomicWrite, ReplacesTheWholeContentAndKeepsPermissions) {
  TempFolder folder;
  fs::path target = folder / "out.ini";
  // The old content is longer than the new, so writing over it without cutting it off would leave
  // a tail behind "new".
  write_file(target, "a much longer earlier content than the new one");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(atomic_write(target, "new", GetParam()).ok());
  EXPECT_EQ(read_file(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits. Under the common umask 022 a
  // file newly created with 0666 would come out as 0644, so 0640 shows that the old mode was
  // carried over.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entry_names(folder.path()), (Names{"out.ini"}));
}

TEST_P(AtomicWrite, WritesEmptyContent) {
  TempFolder folder;
  write_file(folder / "f", "old");
  // Empty content is a real write: the file stays, and "old" must be gone.
  ASSERT_TRUE(atomic_write(folder / "f", "", GetParam()).ok());
  EXPECT_EQ(read_file(folder / "f"), "");
}

INSTANTIATE_TEST_SUITE_P(BothDurabilities, AtomicWrite,
                         ::testing::Values(Durability::Flush, Durability::Sync),
                         [](const ::testing::TestParamInfo<Durability>& info) {
                           // The text becomes part of the test's name, where googletest accepts
                           // only letters, digits and underscores.
                           return std::string(info.param == Durability::Flush ? "Flush" : "Sync");
                         });

TEST(AtomicWriteLinks, ReplacesTheLinkTargetAndKeepsTheLink) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  write_file(folder / "real" / "settings.json", "old");
  // The link's text is relative, so it must be resolved from the folder that holds the link, not
  // from the current directory of the process.
  fs::create_symlink("real/settings.json", folder / "link.json");

  ASSERT_TRUE(atomic_write(folder / "link.json", "new", Durability::Sync).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
  EXPECT_EQ(fs::read_symlink(folder / "link.json"), fs::path("real/settings.json"));
  EXPECT_EQ(read_file(folder / "real" / "settings.json"), "new");
  // Both folders are listed, since a temporary file could be left next to the link or next to the
  // real file.
  EXPECT_EQ(entry_names(folder.path()), (Names{"link.json", "real"}));
  EXPECT_EQ(entry_names(folder / "real"), (Names{"settings.json"}));
}

TEST(AtomicWriteLinks, FollowsAChainOfRelativeLinks) {
  TempFolder folder;
  fs::create_directories(folder / "a" / "b");
  write_file(folder / "a" / "b" / "data.json", "old");
  // This text counts from a, where middle lies: first leads to a/middle, and that leads to
  // a/b/data.json. Resolved from the top folder it would name b/data.json, which is not there.
  fs::create_symlink("b/data.json", folder / "a" / "middle");
  fs::create_symlink("a/middle", folder / "first");

  ASSERT_TRUE(atomic_write(folder / "first", "new", Durability::Flush).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "first"));
  EXPECT_TRUE(fs::is_symlink(folder / "a" / "middle"));
  EXPECT_EQ(read_file(folder / "a" / "b" / "data.json"), "new");
}

TEST(AtomicWriteLinks, DanglingLinkGetsItsTargetCreated) {
  TempFolder folder;
  // Nothing exists at missing.json yet. The write has to create it there and not put a plain file
  // in the link's place.
  fs::create_symlink(folder / "missing.json", folder / "link.json");
  ASSERT_TRUE(atomic_write(folder / "link.json", "new", Durability::Sync).ok());
  EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
  EXPECT_EQ(read_file(folder / "missing.json"), "new");
}

TEST(AtomicWriteLinks, LinkLoopFailsInsteadOfHanging) {
  TempFolder folder;
  // a and b lead to each other, so following them never reaches a file.
  fs::create_symlink("b", folder / "a");
  fs::create_symlink("a", folder / "b");
  WriteResult result = atomic_write(folder / "a", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("symbolic links"), std::string::npos) << result.error;
  EXPECT_EQ(entry_names(folder.path()), (Names{"a", "b"}));
}

TEST(AtomicWriteFailure, TargetThatIsAFolderStaysAndNoTemporaryFileRemains) {
  TempFolder folder;
  fs::create_directory(folder / "target.json");
  // The file inside shows afterwards that the folder was neither replaced nor emptied.
  write_file(folder / "target.json" / "inside", "kept");
  WriteResult result = atomic_write(folder / "target.json", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("target.json"), std::string::npos) << result.error;
  EXPECT_EQ(read_file(folder / "target.json" / "inside"), "kept");
  EXPECT_EQ(entry_names(folder.path()), (Names{"target.json"}));
}

TEST(AtomicWriteFailure, FolderThatIsAFileFails) {
  TempFolder folder;
  write_file(folder / "plain", "kept");
  WriteResult result = atomic_write(folder / "plain" / "out.json", "new", Durability::Sync);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(read_file(folder / "plain"), "kept");
}

// A report sent to /dev/null must leave the device in place (renaming over
// it, as root, turned /dev/null into a plain file).
TEST(AtomicWriteSpecialFiles, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
  // Root may make a node of its own (the null device's numbers), so that a
  // fault here cannot take the machine's /dev/null; others may not rename
  // anything into /dev anyway.
  TempFolder folder;
  fs::path device = "/dev/null";
  if (::geteuid() == 0 && ::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    device = folder / "null";
  }
  // Sync matters here as well: fsync may answer EINVAL for a special file that cannot be synced,
  // and the write must still count as done.
  for (Durability durability : {Durability::Flush, Durability::Sync}) {
    WriteResult result = atomic_write(device, "report", durability);
    EXPECT_TRUE(result.ok()) << result.error;
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

TEST(AtomicWriteSpecialFiles, APipeGetsTheBytesAndStaysAPipe) {
  TempFolder folder;
  const fs::path pipe = folder / "report.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    // This open blocks until a writer opens the other end. The read gives 0 once the last writer
    // has closed, which ends the loop.
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    ::close(fd);
  });
  // The writer may come before the reader has opened its end; it then
  // finds no reader and tries again.
  WriteResult result;
  // More than the 64 KiB that a Linux pipe holds by default, so the write cannot finish until the
  // reader has taken some of it out.
  const std::string bytes(100000, 'x');
  // At most 1000 pauses of 5 ms, about five seconds of sleep. Only the missing reader (ENXIO) is
  // worth another try; any other failure ends the loop and is reported below.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    result = atomic_write(pipe, bytes, Durability::Flush);
    if (result.ok() || result.cause != std::errc::no_such_device_or_address) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(result.ok()) << result.error;
  // Nothing of ours holds the pipe open any more: the reader sees its end.
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(entry_names(folder.path()), (Names{"report.json"}));
}

TEST(AtomicWriteSpecialFiles, APipeWithoutAReaderFailsAtOnce) {
  TempFolder folder;
  const fs::path pipe = folder / "report.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A blocking open would wait here for a reader that never comes. The expected cause is the same
  // one that the retry loop in the test above depends on.
  WriteResult result = atomic_write(pipe, "report", Durability::Flush);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.cause, std::errc::no_such_device_or_address);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
}

TEST(ResolveWriteTarget, PlainPathIsItself) {
  std::string error;
  // A relative path stays relative, and nothing here creates the file it names.
  EXPECT_EQ(resolve_write_target("some/where.json", error), fs::path("some/where.json"));
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace zavrin::test
