// Everything a run works on, as the main window (or a command) holds it:
// the folders, the saved selections, the registry and the merge's
// keep-deleted choice.
//
// Ownership: the window or the command owns one Workspace for its lifetime.
// A run borrows it for its length; while a run is in progress nothing else
// changes `folders`, `settings` or `keep_deleted` (the window's controls are
// locked), and the registry is shared only under Registry::lock.
#pragma once

#include <filesystem>
#include <vector>

#include "runs/registry.h"
#include "runs/run_events.h"
#include "settings/app_constants.h"
#include "settings/merge_settings.h"
#include "settings/paths_file.h"

namespace zavrin {

struct Workspace {
  // `paths` (origin, utility, save) and `ini_info` (the mod list, the mods
  // folder). An empty origin means the analysis runs without an original:
  // the first mod carrying a path stands in for it.
  FolderSettings folders;
  // `saved_settings`, loaded once at start and merged into by every save.
  MergeSettings settings;
  // Where the silent saves write `settings` (the working directory's
  // "merge_settings.json" unless a command says otherwise).
  std::filesystem::path settings_file = std::filesystem::path(SETTINGS_JSON);
  // The paths file the folders came from (the working directory's
  // "paths_config.ini" unless a command says otherwise).
  std::filesystem::path paths_file = std::filesystem::path(PATHS_INI);
  // `file_registry`, `history_cache`, `tree_data` and the folders the last
  // analysis used.
  Registry registry;
  // The check box "keep items that mods deleted" (ticked at start): while
  // true the merge applies no deletion at all.
  bool keep_deleted = true;
};

// Whether a run saves the selections when it is done.
enum class SettingsSave {
  Silent,  // as the window does after every run: no message, the outcome reported
  Skip,    // leave the settings file alone (the commands' --no-save-settings)
};

// The registry's choices in the form the settings save takes, in registry
// order. The views point into `registry`: keep it unchanged while they live.
std::vector<FileChoice> file_choices(const FileRegistry& registry);

// Saves the registry's choices into `workspace.settings_file`
// (save_custom_settings), unless the file's real place lies inside the
// original folder or a mod's folder: then nothing is written and the
// outcome is Failed with the refusal naming both places.
SettingsSaveResult save_workspace_settings(Workspace& workspace, bool manual);

// The silent save of a run's end: save_workspace_settings without a
// message; the outcome (and a failure's error text) is returned for the
// completion to report.
SettingsSaveReport save_settings_silently(Workspace& workspace);

// Writes the folders to `workspace.paths_file` (save_paths), unless its
// real place lies inside the original folder or a mod's folder (refused).
PathsSaveResult save_workspace_paths(const Workspace& workspace);

}  // namespace zavrin
