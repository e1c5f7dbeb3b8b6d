// What the temporary entries of io/temp_files.h need from the system: a
// fresh name, a private folder and the time an entry last changed. Only
// io/'s own .cc files use it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zavrin::io {

// A fresh hidden name beside `name`: "." + name + ".tmp-" + six random
// letters and digits.
std::string fresh_temp_name(std::string_view name);

// Makes the folder `path`, open to this user alone where the system has
// such rights (0700); std::errc::file_exists when something is there.
std::error_code make_private_folder(const std::filesystem::path& path);

// When the entry at `path` itself (a link not followed) last changed;
// nothing when it cannot be examined.
std::optional<std::chrono::system_clock::time_point> last_change_of(const std::filesystem::path& path);

}  // namespace zavrin::io
