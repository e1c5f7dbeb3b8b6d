#include "io/program_arguments.h"

#include "io/windows/wide_text.h"
#include "io/windows/windows_api.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace zavrin::io {

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
  // CommandLineToArgvW splits by the same rules as the C library does for
  // argv, so only the text changes, not the words.
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(windows::utf8_from_wide(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace zavrin::io
