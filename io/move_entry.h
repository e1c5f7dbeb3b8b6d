// Moving an entry (a file, a link, a whole folder) to another name on the
// same file system in one step, as the save folder's old content is put
// aside while a merge replaces it.
#pragma once

#include <filesystem>
#include <system_error>

namespace zavrin::io {

// Renames `from` to `to`, never replacing anything at `to` (a dangling link
// included: std::errc::file_exists). A link is moved itself.
std::error_code move_entry(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zavrin::io
