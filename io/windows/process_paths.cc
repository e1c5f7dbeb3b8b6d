#include "io/process_paths.h"

#include <string>
#include <system_error>

#include "io/windows/windows_api.h"

namespace zavrin::io {

namespace fs = std::filesystem;

fs::path program_folder() {
  // The buffer grows until the whole name fits: GetModuleFileNameW cuts a
  // longer one short and says so only by filling the buffer.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) break;
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
  std::error_code error;
  return fs::current_path(error);
}

fs::path working_directory() {
  std::error_code error;
  return fs::current_path(error);
}

}  // namespace zavrin::io
