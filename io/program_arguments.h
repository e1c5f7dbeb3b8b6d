// The program's command-line arguments as UTF-8 text, as every other text
// of the program is held.
#pragma once

#include <string>
#include <vector>

namespace zavrin::io {

// The arguments after the program's name. On POSIX systems they are
// `argv` as given; on Windows, where `argv` holds them in the ANSI code
// page (a Korean argument arrives as "?"), they are read again from the
// UTF-16 command line (GetCommandLineW).
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace zavrin::io
