#pragma once

#include <string>

namespace zavrin {

// The "/"-separated path of a data file below the root it was found in,
// without a leading "data" segment (any letter case). It names one data file
// across the original data folder and every mod.
// `root_dir`: the folder holding the file; `mod_root`: an ancestor of it.
std::string get_standard_rel_path(const std::string& root_dir, const std::string& file_name,
                                  const std::string& mod_root);

}  // namespace zavrin
