// The walk over a mod's folder that decides which JSON files the analysis
// meets and in which order.
//
// The order is part of the result: it is the order of the registry, of the
// rows and of the settings file, it decides which mod's copy is a path's
// first carrier, and which of two files of one mod with the same path is
// kept. So the walk is fixed, not the file system's listing order:
//  - depth first, top down: the files of a folder, then the whole tree below
//    its first sub-folder, then the next sub-folder;
//  - files and sub-folders each in ascending code-point order of their names
//    (byte order of the UTF-8 names);
//  - a name that is not valid UTF-8 is passed over, file or folder (on
//    Windows: a name that is not valid UTF-16, which io/ hands over as
//    text that is not valid UTF-8 either);
//  - a symbolic link to a folder is neither followed nor taken as a file, so
//    a link loop cannot hang or repeat the walk; a link to anything else, a
//    dangling one included, is a file;
//  - a folder that cannot be listed is passed over with everything below it.
// The root itself is listed through any link, as given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

struct WalkedFile {
  // The folder the walk found the file in: the root joined with the names of
  // the sub-folders on the way, one separator each.
  std::string folder;
  std::string name;

  // folder joined with name: the full path of the file.
  std::string path() const;
};

// The data files below `root` (names ending in ".json", letter case
// ignored), in walk order. A root that does not exist, is not a folder or
// cannot be listed has none. `passed_over`, when given, gets the folders
// and data files left out for their names, in walk order: each its folder
// joined with its name, what is no text in the name shown as U+FFFD.
std::vector<WalkedFile> walk_json_files(const std::string& root,
                                        std::vector<std::string>* passed_over = nullptr);

// True when `name` ends in ".json", compared without regard to letter case.
bool has_json_extension(std::string_view name);

}  // namespace zavrin
