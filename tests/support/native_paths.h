// Paths as this system writes them, for the expectations of tests that
// join folders and names: "/" between the parts here, "\\" on Windows.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::test {

// `pattern` with every "|" replaced by the separator this system puts
// between a folder and a name: native_separators("/mm|files") is
// "/mm/files" here and "/mm\\files" on Windows.
std::string native_separators(std::string_view pattern);

}  // namespace zavrin::test
