// Making the folders a written file needs.
#pragma once

#include <filesystem>
#include <system_error>

namespace zavrin::io {

// Creates `folder` and every missing folder above it. A folder that is
// already there is no error; a file in the way is.
std::error_code create_folders(const std::filesystem::path& folder);

}  // namespace zavrin::io
