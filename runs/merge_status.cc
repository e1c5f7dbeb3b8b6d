/*
 * Tells whether a recorded merge still matches the disk. check_merge_status reads the record, then
 * the enabled mods, and returns early when either cannot be had. After that it puts each
 * difference into one of the status lists: written files and inputs go through compare_file, mods
 * are compared by name in both directions. The state comes last, from the summed sizes of those
 * lists.
 */
#include "runs/merge_status.h"

#include <algorithm>
#include <unordered_set>

#include "engine/sha256.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/mod_list.h"

namespace zavrin {
namespace {

enum class Compared { Same, Changed, Removed };

// Only a missing file counts as Removed; any other read error is Changed. A null `size` skips the
// size test, as for written files. Where one is given, a mismatch settles the answer before any
// hashing: 120 bytes against a recorded 100 is Changed at once.
Compared compare_file(const std::string& path, const std::string& sha256, const std::uint64_t* size) {
  const io::FileBytes file = io::read_file(io::path_from_utf8(path));
  if (file.error.kind == io::FileErrorKind::NotFound) return Compared::Removed;
  if (!file.ok()) return Compared::Changed;  // no longer readable as the merge read it
  if (size != nullptr && file.bytes.size() != *size) return Compared::Changed;
  return sha256_hex(file.bytes) == sha256 ? Compared::Same : Compared::Changed;
}

// The enabled mods an analysis would take now: plain names whose folder exists.
std::vector<std::string> enabled_mods_now(const FolderSettings& folders, std::string& error) {
  std::vector<std::string> mods;
  // A failed read and a list without enabled mods both give an empty vector, so the caller must
  // test `error` to tell them apart.
  const ModListResult list = read_active_mod_list(folders.ini_info.ini_path);
  if (!list.ok()) {
    error = list.error;
    return mods;
  }
  for (const std::string& name : list.mods) {
    // Tested before the join, so that a name such as ".." cannot lead the existence check out of
    // the mods folder.
    if (!is_plain_folder_name(name)) continue;
    if (!io::something_exists(io::path_from_utf8(io::join_path(folders.ini_info.mods_files_dir, name))))
      continue;
    mods.push_back(name);
  }
  return mods;
}

}  // namespace

std::size_t MergeStatus::input_changes() const {
  return inputs_changed.size() + inputs_removed.size() + mods_added.size() + mods_removed.size() +
         folders_changed.size();
}

std::size_t MergeStatus::result_changes() const { return results_changed.size() + results_removed.size(); }

MergeStatus check_merge_status(const FolderSettings& folders) {
  MergeStatus status;
  // The state starts as Trouble, so returns that set only `error` leave it alone.
  if (folders.paths.save.empty()) {
    status.error = "no save folder is set";
    return status;
  }
  MergeRecordRead read = read_merge_record(folders.paths.save);
  if (!read.present) {
    status.state = MergeStatus::State::NoRecord;
    return status;
  }
  if (!read.ok()) {
    status.error = read.error;
    return status;
  }
  status.record = std::move(read.record);
  const MergeRecord& record = status.record;

  std::string list_error;
  const std::vector<std::string> mods_now = enabled_mods_now(folders, list_error);
  // Going on with the empty list of a failed read would report every recorded mod as removed.
  if (!list_error.empty()) {
    status.error = list_error;
    return status;
  }

  for (const MergeRecord::Written& written : record.written) {
    switch (compare_file(io::join_path(folders.paths.save, written.rel), written.sha256, nullptr)) {
      case Compared::Same:
        break;
      case Compared::Changed:
        status.results_changed.push_back(written.rel);
        break;
      case Compared::Removed:
        status.results_removed.push_back(written.rel);
        break;
    }
  }
  for (const MergeRecord::Input& input : record.inputs) {
    switch (compare_file(input.path, input.sha256, &input.size)) {
      case Compared::Same:
        break;
      case Compared::Changed:
        status.inputs_changed.push_back(input.path);
        break;
      case Compared::Removed:
        status.inputs_removed.push_back(input.path);
        break;
    }
  }
  // The sets only answer look-ups; the loops walk the vectors to keep their order. With A, B
  // recorded and B, C enabled now, C is added and A removed.
  const std::unordered_set<std::string> recorded(record.mods.begin(), record.mods.end());
  const std::unordered_set<std::string> now(mods_now.begin(), mods_now.end());
  for (const std::string& mod : mods_now) {
    if (recorded.count(mod) == 0) status.mods_added.push_back(mod);
  }
  for (const std::string& mod : record.mods) {
    if (now.count(mod) == 0) status.mods_removed.push_back(mod);
  }
  if (record.origin != folders.paths.origin) status.folders_changed.push_back("origin");
  if (record.utility != folders.paths.utility) status.folders_changed.push_back("utility");

  status.state = status.input_changes() + status.result_changes() == 0 ? MergeStatus::State::Current
                                                                       : MergeStatus::State::Stale;
  return status;
}

}  // namespace zavrin
