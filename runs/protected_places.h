// The places the program must never write into, and the check of every
// place it is about to write: the save folder (which "empty it first" also
// deletes), the report, the settings file and the paths file.
//
// Everything is decided on the real place of a path (io/real_place.h), so
// that links, bind mounts, ".." and other spellings cannot get around it.
//
// What each target may not do, towards each protected place:
//
//   save folder   be, contain or lie inside the original folder, a mod's
//                 folder (every mod the mod manager lists, enabled or not,
//                 installed or not) or the mod manager's list folder
//                 (config); be or contain the mod manager's folder, its
//                 files folder or the working directory; contain the
//                 settings or the paths file. A folder inside the working
//                 directory, or a new mod folder below files, stays allowed.
//   report        lie inside the original folder, a mod's folder, the list
//                 folder or the save folder (the game may read every .json
//                 there); be the settings or the paths file.
//   settings and  lie inside the original folder or a mod's folder (a tool
//   paths file    kept inside the mod manager's folder is fine).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "io/real_place.h"
#include "runs/workspace.h"

namespace zavrin {

enum class PlaceKind {
  Origin,            // the original data folder
  Utility,           // the mod manager's folder
  ModsFolder,        // its files folder
  ModConfig,         // its config folder, which holds the mod list
  WorkingDirectory,  // where the settings and the paths file live
  Mod,               // a mod's folder
  SettingsFile,
  PathsFile,
  SaveFolder,
};

// What is about to be written.
enum class TargetKind { SaveFolder, Report, SettingsFile, PathsFile };

struct PlaceConflict {
  TargetKind target_kind = TargetKind::SaveFolder;
  std::string target;  // as the user gave it
  PlaceKind place_kind = PlaceKind::Origin;
  std::string place;  // as the workspace holds it
  // One line naming both, for the error box and standard error.
  std::string message() const;
};

class ProtectedPlaces {
 public:
  // The places of `workspace`: the original folder, the mod manager's
  // folders and the mod folders both as chosen now and as the last
  // analysis used them, every mod the mod manager's list names (read now),
  // `working_directory` (empty: the process's current one), the settings
  // and the paths file, and the save folder.
  explicit ProtectedPlaces(const Workspace& workspace, const std::string& working_directory = {});

  // The first protected place, in the order of PlaceKind, that writing
  // `target` as `kind` would reach; nothing when it may be written. A file
  // target is checked where its chain of links ends, as it is written.
  std::optional<PlaceConflict> conflict(TargetKind kind, const std::string& target) const;

 private:
  struct Place {
    PlaceKind kind;
    std::string path;
    io::RealPlace real;
  };
  void add(PlaceKind kind, const std::string& path);

  std::vector<Place> places_;
  // Kind and path of every place asked for: a mod list of thousands of
  // mods names each once, and the set keeps that linear.
  std::unordered_set<std::string> asked_;
};

// The real place a file is written to: the end of its chain of links.
io::RealPlace real_place_of_file(const std::string& file);

}  // namespace zavrin
