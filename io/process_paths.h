// The two folders the process itself is tied to: where its program lies
// (resources beside it, such as the window icon) and where it works (the
// paths file and the selections file).
#pragma once

#include <filesystem>

namespace zavrin::io {

// The folder of the running program; the absolute form of the working
// directory when the system cannot say.
std::filesystem::path program_folder();

// The working directory; empty when it cannot be had (it was deleted, say).
std::filesystem::path working_directory();

}  // namespace zavrin::io
