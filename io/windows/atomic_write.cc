#include "io/atomic_write.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <system_error>
#include <thread>

#include "io/path_text.h"
#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {
namespace {

namespace fs = std::filesystem;

std::string system_error_text(const std::string& what, const fs::path& path, const std::error_code& error) {
  return what + " " + utf8_of(path) + ": " + error.message();
}

WriteResult write_failure(const std::string& what, const fs::path& path, const std::error_code& error) {
  WriteResult result;
  result.error = system_error_text(what, path, error);
  result.cause = error;
  result.path = path;
  return result;
}

// A device or a pipe named as the target (NUL, CON, \\.\pipe\report) is
// written into as it stands: a file moved over its name would not be what
// the reader gets. True when `destination` is one and `result` tells how the
// write went; false for a file on a disk (or nothing there yet), which is
// replaced as usual.
bool wrote_into_device(const fs::path& destination, std::string_view bytes, WriteResult& result) {
  // OPEN_EXISTING never creates nor truncates; a file this fails on (read
  // only, held, a folder) is left to the ordinary replace, which says why.
  // Every kind of sharing: while this handle is open, another program
  // may still read the file or replace it.
  windows::Handle handle(CreateFileW(destination.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.is_open()) {
    // A pipe whose every end is taken: nobody is waiting for these bytes,
    // so fail now rather than wait for a reader.
    if (GetLastError() == ERROR_PIPE_BUSY) {
      result = write_failure("cannot open", destination,
                             std::make_error_code(std::errc::no_such_device_or_address));
      return true;
    }
    return false;
  }
  const DWORD type = GetFileType(handle.get());
  if (type == FILE_TYPE_DISK) return false;
  if (DWORD error = windows::write_all(handle.get(), bytes); error != 0) {
    result = write_failure("cannot write", destination, windows::error_from(error));
    return true;
  }
  if (DWORD error = handle.close(); error != 0) {
    result = write_failure("cannot write", destination, windows::error_from(error));
  }
  return true;
}

// Random enough that two processes (or threads) writing into one folder at
// once do not pick the same name; CREATE_NEW settles any remaining
// collision.
std::wstring random_suffix() {
  static std::atomic<unsigned> counter{0};
  static const wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uint64_t seed =
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
      static_cast<std::uint64_t>(GetCurrentProcessId()) ^
      (static_cast<std::uint64_t>(counter.fetch_add(1)) << 48) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 generator(seed);
  std::wstring suffix;
  for (int i = 0; i < 6; ++i)
    suffix.push_back(kAlphabet[generator() % (sizeof kAlphabet / sizeof(wchar_t) - 1)]);
  return suffix;
}

// "\\?\C:\x" and "\\?\UNC\server\share\x", as the system names a file it
// has opened, back to the forms people write.
fs::path without_long_prefix(std::wstring name) {
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return fs::path(L"\\\\" + name.substr(8));
  if (name.rfind(L"\\\\?\\", 0) == 0) return fs::path(name.substr(4));
  return fs::path(name);
}

// A file cannot be replaced while any program has it open, even one that
// shares it for deletion: another copy of this program reading the settings
// file, the indexer, a virus scanner. They hold it briefly, so the move is
// tried again for a while; a read-only file (refused on purpose) is not.
bool replace_with(const fs::path& temp, const fs::path& destination, DWORD flags) {
  constexpr auto kPatience = std::chrono::seconds(5);
  constexpr auto kPause = std::chrono::milliseconds(10);
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (MoveFileExW(temp.c_str(), destination.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(destination.c_str());
    const bool held_open = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                           attributes != INVALID_FILE_ATTRIBUTES &&
                           (attributes & FILE_ATTRIBUTE_READONLY) == 0 &&
                           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!held_open || std::chrono::steady_clock::now() >= give_up) {
      SetLastError(error);
      return false;
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace

fs::path resolve_write_target(const fs::path& target, std::string& error) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      !windows::is_link(target.c_str())) {
    return target;
  }
  // A link (a chain of them included) is replaced where it ends: the system
  // follows it on opening and names the file it reached.
  windows::Handle file(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.is_open()) {
    error = system_error_text("cannot follow the link", target, windows::last_error());
    return fs::path();
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      error = system_error_text("cannot follow the link", target, windows::last_error());
      return fs::path();
    }
    if (length < name.size()) {
      name.resize(length);
      return without_long_prefix(name);
    }
    name.resize(length + 1);
  }
}

WriteResult atomic_write(const fs::path& target, std::string_view bytes, Durability durability) {
  WriteResult result;
  fs::path destination = resolve_write_target(target, result.error);
  if (destination.empty()) return result;
  if (wrote_into_device(destination, bytes, result)) return result;

  fs::path folder = destination.parent_path();
  const std::wstring base_name = L"." + destination.filename().native() + L".tmp-";

  // The replaced file's hidden and system marks stay on the new one, as the
  // permission bits do on POSIX systems; a read-only file is not replaced
  // (the move is refused, as the user asked for).
  const DWORD existing = GetFileAttributesW(destination.c_str());
  const DWORD kept =
      existing == INVALID_FILE_ATTRIBUTES
          ? 0
          : existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);

  fs::path temp;
  windows::Handle file;
  for (int attempt = 0; attempt < 100 && !file.is_open(); ++attempt) {
    temp = folder / (base_name + random_suffix());
    file = windows::Handle(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.is_open() && GetLastError() != ERROR_FILE_EXISTS) {
      const DWORD error = GetLastError();
      // Windows says "path not found" where the folder is a file; POSIX
      // systems say what it is.
      const DWORD folder_attributes =
          folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
      if (error == ERROR_PATH_NOT_FOUND && folder_attributes != INVALID_FILE_ATTRIBUTES &&
          (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return write_failure("cannot create a temporary file for", destination,
                             std::make_error_code(std::errc::not_a_directory));
      }
      return write_failure("cannot create a temporary file for", destination, windows::error_from(error));
    }
  }
  if (!file.is_open()) {
    result.error = "cannot find a free temporary file name beside " + utf8_of(destination);
    result.cause = std::make_error_code(std::errc::file_exists);
    result.path = destination;
    return result;
  }

  const auto abandon = [&](const std::string& what, DWORD error) {
    file.close();
    DeleteFileW(temp.c_str());
    return write_failure(what, destination, windows::error_from(error));
  };

  if (DWORD error = windows::write_all(file.get(), bytes); error != 0) return abandon("cannot write", error);
  if (durability == Durability::Sync && !FlushFileBuffers(file.get()))
    return abandon("cannot sync", GetLastError());
  if (DWORD error = file.close(); error != 0) return abandon("cannot write", error);
  if (kept != 0) SetFileAttributesW(temp.c_str(), kept);
  // The replace is one step on NTFS; with Sync it also returns only once
  // the new name is on disk.
  const DWORD flags =
      MOVEFILE_REPLACE_EXISTING | (durability == Durability::Sync ? MOVEFILE_WRITE_THROUGH : 0);
  if (!replace_with(temp, destination, flags)) return abandon("cannot replace", GetLastError());
  return result;
}

}  // namespace zavrin::io
