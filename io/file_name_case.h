// How the file system tells names apart: byte for byte on POSIX systems,
// without regard to letter case on Windows, where "Items.json" and
// "items.json" name one file.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::io {

// True where two names that differ only in letter case name one file.
bool names_ignore_case();

// The form of `name` (UTF-8; a whole path works too) under which the file
// system compares names: `name` itself where case counts, its upper-case
// form (the file system's own mapping) where it does not. Two names are the
// same file name exactly when their keys are equal.
std::string name_key(std::string_view name);

}  // namespace zavrin::io
