// Joining a folder and a name by the platform's rules, as the paths the user
// sees are built (the mod list below the utility folder, a mod's files).
#pragma once

#include <string>
#include <string_view>

namespace zavrin::io {

// `base` + one separator + `component`; no separator is added when `base`
// is empty or already ends in one ("/" here; "\\", "/" or a drive's ":" on
// Windows, where the separator added is "\\"). Nothing is checked on disk.
std::string join_path(std::string_view base, std::string_view component);

// `base` joined with `rel`, a standard relative path ("/" between its
// parts), as a path of this system: on Windows each "/" of `rel` becomes
// "\\", so that file-system paths in reports and messages use one
// separator there.
std::string join_relative_path(std::string_view base, std::string_view rel);

}  // namespace zavrin::io
