#include "io/file_read.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "io/windows/system_error.h"
#include "io/windows/windows_api.h"

namespace zavrin::io {
namespace {

// Windows says "path not found" also where a file stands in for a folder
// on the way; the other systems say "not a directory", and so does this.
std::error_code not_found_cause(const std::filesystem::path& file, DWORD error) {
  if (error == ERROR_PATH_NOT_FOUND) {
    for (std::filesystem::path above = file.parent_path(); above.has_relative_path();
         above = above.parent_path()) {
      const DWORD attributes = GetFileAttributesW(above.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::error_code(ENOTDIR, std::generic_category());
      break;
    }
  }
  return windows::error_from(error);
}

}  // namespace

FileBytes read_file(const std::filesystem::path& file) {
  FileBytes result;
  const auto fail = [&](FileErrorKind kind, std::error_code cause) {
    result.bytes.clear();
    result.error.kind = kind;
    result.error.path = file;
    result.error.cause = cause;
    return std::move(result);
  };

  // ReadFile hands over the bytes as they are: no CR LF becomes LF, and a
  // ^Z does not end the file, as the C library's text mode would have it.
  windows::Handle handle(
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.is_open()) {
    const DWORD error = GetLastError();
    if (windows::means_not_found(error)) return fail(FileErrorKind::NotFound, not_found_cause(file, error));
    // A folder cannot be opened as a file at all; it is told apart by its
    // attributes, and named as a folder is on the other systems.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return fail(FileErrorKind::IsDirectory, std::error_code(EISDIR, std::generic_category()));
    }
    return fail(FileErrorKind::CannotOpen, windows::error_from(error));
  }
  // Consoles, pipes and devices (NUL, COM1) are no data files: a read could
  // wait or never end.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return fail(FileErrorKind::NotRegularFile, {});
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) {
    return fail(FileErrorKind::CannotRead, windows::last_error());
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(FileErrorKind::IsDirectory, std::error_code(EISDIR, std::generic_category()));
  }

  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  try {
    if (size > 0) result.bytes.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
        return fail(FileErrorKind::CannotRead, windows::last_error());
      }
      if (got == 0) break;
      result.bytes.append(buffer, got);
    }
  } catch (const std::bad_alloc&) {
    result.bytes = std::string();
    return fail(FileErrorKind::OutOfMemory, {});
  } catch (const std::length_error&) {
    result.bytes = std::string();
    return fail(FileErrorKind::OutOfMemory, {});
  }
  return result;
}

}  // namespace zavrin::io
