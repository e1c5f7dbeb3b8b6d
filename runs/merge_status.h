// Whether the save folder's last merge is still current: its merge record
// compared with the disk now.
//
// Stale when a merged file it wrote was changed or removed since, an input
// it read was changed or removed, an enabled mod was added or removed, or
// the original or utility folder is another than the merge used. Files and
// mods are named in the order of the record (removed mods) and of the mod
// list (added mods).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runs/merge_record.h"
#include "settings/paths_file.h"

namespace zavrin {

struct MergeStatus {
  enum class State {
    Current,
    Stale,
    NoRecord,  // no merge record in the save folder
    Trouble,   // `error` says why: no save folder, an unusable record, an unreadable mod list
  };
  State state = State::Trouble;
  std::string error;
  MergeRecord record;

  std::vector<std::string> results_changed;  // relative paths below the save folder
  std::vector<std::string> results_removed;
  std::vector<std::string> inputs_changed;  // paths as recorded
  std::vector<std::string> inputs_removed;
  std::vector<std::string> mods_added;
  std::vector<std::string> mods_removed;
  std::vector<std::string> folders_changed;  // "origin", "utility"

  // What changed on the input side (inputs, mods, folders) and the result side.
  std::size_t input_changes() const;
  std::size_t result_changes() const;
};

// Compares the record of `folders.paths.save` with the merged files, the
// inputs, the enabled mods of the mod list and the folders now.
MergeStatus check_merge_status(const FolderSettings& folders);

}  // namespace zavrin
