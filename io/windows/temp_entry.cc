#include "io/temp_entry.h"

#include <atomic>
#include <cstdint>
#include <random>

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {

std::string fresh_temp_name(std::string_view name) {
  // Random enough that two processes (or threads) writing into one folder
  // at once do not pick the same name; CREATE_NEW settles any remaining
  // collision.
  static std::atomic<unsigned> counter{0};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uint64_t seed =
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
      static_cast<std::uint64_t>(GetCurrentProcessId()) ^
      (static_cast<std::uint64_t>(counter.fetch_add(1)) << 48) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(seed);
  std::string temp = ".";
  temp.append(name);
  temp += ".tmp-";
  for (int i = 0; i < 6; ++i) temp.push_back(kAlphabet[generator() % (sizeof kAlphabet - 1)]);
  return temp;
}

// The folder inherits the rights of the one it is made in, as every other
// folder of the user's does: Windows has no private mode to ask for.
std::error_code make_private_folder(const std::filesystem::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return std::make_error_code(std::errc::file_exists);
  }
  return windows::error_from(error);
}

std::optional<std::chrono::system_clock::time_point> last_change_of(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // 100 ns steps since 1601-01-01; the Unix epoch is 11644473600 s later.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
  const std::int64_t since_unix = static_cast<std::int64_t>(ticks / 10'000'000) - 11'644'473'600LL;
  return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(since_unix));
}

}  // namespace zavrin::io
