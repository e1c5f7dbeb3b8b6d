// Devices and named pipes named as the target of a write: the bytes go into
// them as they stand, and nothing is ever moved over their names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "io/atomic_write.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// A pipe of one instance of this process's own, closed when it goes.
class PipeServer {
 public:
  PipeServer()
      : name_(L"\\\\.\\pipe\\zavrin-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(next_number_++)),
        handle_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096,
                                 0, nullptr)) {}
  ~PipeServer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  fs::path path() const { return fs::path(name_); }

  // Waits for the writer and reads until it closes its end.
  std::string read_all() {
    if (!ConnectNamedPipe(handle_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return "(no writer)";
    std::string received;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle_, buffer, sizeof buffer, &count, nullptr) && count > 0)
      received.append(buffer, count);
    return received;
  }

 private:
  static inline int next_number_ = 0;
  std::wstring name_;
  HANDLE handle_;
};

// A report sent to NUL must go into the device, not to a file moved over
// the device's name.
TEST(AtomicWriteSpecialFiles, TheNullDeviceIsWrittenInto) {
  for (Durability durability : {Durability::Flush, Durability::Sync}) {
    WriteResult result = atomic_write(fs::path(u8"NUL"), "report", durability);
    EXPECT_TRUE(result.ok()) << result.error;
  }
}

TEST(AtomicWriteSpecialFiles, APipeGetsTheBytes) {
  PipeServer pipe;
  ASSERT_TRUE(pipe.is_open());
  std::string received;
  std::thread reader([&] { received = pipe.read_all(); });
  const std::string bytes(100000, 'x');
  WriteResult result = atomic_write(pipe.path(), bytes, Durability::Sync);
  EXPECT_TRUE(result.ok()) << result.error;
  // Nothing of ours holds the pipe open any more: the reader sees its end.
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST(AtomicWriteSpecialFiles, APipeWhoseOnlyEndIsTakenFailsAtOnce) {
  PipeServer pipe;
  ASSERT_TRUE(pipe.is_open());
  HANDLE other = CreateFileW(pipe.path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  WriteResult result = atomic_write(pipe.path(), "report", Durability::Flush);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.cause, std::errc::no_such_device_or_address);
  CloseHandle(other);
}

}  // namespace
}  // namespace zavrin::test
