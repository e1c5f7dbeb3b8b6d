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

#include "io/atomic_write.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// A report sent to /dev/null must leave the device in place (renaming over
// it, as root, turned /dev/null into a plain file).
TEST(AtomicWriteSpecialFiles, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
  // Root may make a node of its own (the null device's numbers), so that a
  // fault here cannot take the machine's /dev/null; others may not rename
  // anything into /dev anyway.
  TempFolder folder;
  fs::path device = u8"/dev/null";
  if (::geteuid() == 0 && ::mknod((folder / u8"null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    device = folder / u8"null";
  }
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
  const fs::path pipe = folder / u8"report.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    ::close(fd);
  });
  // The writer may come before the reader has opened its end; it then
  // finds no reader and tries again.
  WriteResult result;
  const std::string bytes(100000, 'x');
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
  const fs::path pipe = folder / u8"report.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  WriteResult result = atomic_write(pipe, "report", Durability::Flush);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.cause, std::errc::no_such_device_or_address);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
}

}  // namespace
}  // namespace zavrin::test
