// How a run reports what it hands over to whoever shows it.
//
// The analysis and merge runs never draw anything: every operation the
// window would do for them (tree rows, search text, counter, progress,
// mod-row redraw, completion) is one call on RunEvents, made on the run's
// own thread in the order the window must perform them. The window posts
// each call onto its event loop (posting order is running order); the CLI
// prints progress and warnings; tests record the sequence.
//
// Order of an analysis:
//   clear_tree, clear_search_text, update_check_status,
//   a warning per enabled mod name that is no folder name,
//   then per mod whose folder exists:
//     insert_mod_row,
//     per JSON file: progress (files done before it), then insert_file_row
//       (or warning, for a second file of the mod with the same path),
//     update_mod_ui,
//   finish_analysis (always last).
//   A run that fails hands over clear_tree and update_check_status (the
//   registry is empty again) before finish_analysis; a run refused because
//   no utility folder is set hands over finish_analysis alone.
// Order of a merge:
//   progress per taking-part entry, progress(total, total, ...) before the
//   writing, finish_merge (always last).
//
// Calls that read the registry on the receiving side (update_check_status,
// update_mod_ui) must take Registry::lock while an analysis is running.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// What became of the silent settings save at the end of a run.
enum class SettingsSaveOutcome {
  NotAsked,       // the run failed before it, or saving was turned off (CLI --no-save-settings)
  NothingToSave,  // the registry is empty: the file is left untouched, as a silent save does
  Saved,
  Failed,  // `error` says why; includes a save skipped to keep an unreadable file
};

struct SettingsSaveReport {
  SettingsSaveOutcome outcome = SettingsSaveOutcome::NotAsked;
  std::string error;  // for Failed: the error text to show after the completion

  bool ok() const { return outcome != SettingsSaveOutcome::Failed; }
};

// The end of an analysis run.
struct AnalysisOutcome {
  // On failure: what went wrong, worded for the user (Korean, like every
  // visible text). The registry is empty then and nothing was saved.
  std::string error;

  std::size_t mods_analysed = 0;       // mod groups made
  std::size_t files_analysed = 0;      // file entries made
  std::size_t total_files = 0;         // JSON files counted before the analysis
  std::size_t duplicates_skipped = 0;  // second files of one mod with the same path
  std::size_t unreadable_files = 0;    // entries tagged UNREADABLE
  // Enabled names of the mod list that cannot be a folder directly inside
  // the mods folder (".." or a path, say): passed over, each named.
  std::vector<std::string> unsafe_mod_names;
  // Paths met under more than one spelling that differ only in letter case
  // (one file to the game): each with its spellings in the order met, the
  // original's first, in the order the paths were first met.
  std::vector<std::vector<std::string>> path_spellings;
  // How the save folder's last merge compares with the disk, when the run
  // was asked to look (AnalysisOptions).
  struct LastMerge {
    bool stale = false;       // a record is there and something changed since
    std::size_t inputs = 0;   // inputs changed or gone, enabled mods added or removed
    std::size_t results = 0;  // merged files changed or gone
  } last_merge;

  SettingsSaveReport settings_save;

  bool ok() const { return error.empty(); }
};

// The end of a merge run.
struct MergeOutcome {
  std::string error;  // on failure: what went wrong, worded for the user

  std::vector<std::string> written_paths;  // standard relative paths written, in order
  // The SHA-256 of each written file's bytes, parallel to written_paths:
  // the digests the merge record lists, taken once for both.
  std::vector<std::string> written_sha256;
  // Paths that took part but of which no document could be read at all: not
  // written, so that nothing in the save folder is replaced by an empty file.
  std::vector<std::string> unread_paths;
  // Paths not written because a link or a mount point inside the save
  // folder stood in the way: a write there would have left the folder.
  struct BlockedPath {
    std::string rel;
    std::string blocker;       // the part of rel that is the link or mount point
    bool mount_point = false;  // else a link
  };
  std::vector<BlockedPath> blocked_paths;
  // Mod copies that the analysis read but the merge could not (changed or
  // gone since): their selected changes are not in the written files.
  struct UnreadCopy {
    std::string mod;
    std::string rel;
  };
  std::vector<UnreadCopy> unread_copies;

  SettingsSaveReport settings_save;

  bool ok() const { return error.empty(); }
};

class RunEvents {
 public:
  virtual ~RunEvents() = default;

  // Delete every row of the main tree.
  virtual void clear_tree() {}
  // Set the search text to the empty string.
  virtual void clear_search_text() {}
  // Insert a top-level row at the end, opened: identifier `m_node`, `text`
  // ("☑ 📦 " + mod name when inserted).
  virtual void insert_mod_row(const std::string& /*m_node*/, const std::string& /*text*/) {}
  // Insert a row at the end of the children of `m_node`: identifier `f_id`,
  // `text` (icon + " " + rel), the "status" column `status`, tree tag `tag`
  // (the empty tag colours nothing).
  virtual void insert_file_row(const std::string& /*m_node*/, const std::string& /*f_id*/,
                               const std::string& /*text*/, const std::string& /*status*/,
                               const std::string& /*tag*/) {}
  // Progress bar at `done` of `total` with the status line `text` (for
  // example "분석 중: " + rel). `current` is the path being worked on, for
  // a progress line of its own; empty for the final step of a merge.
  virtual void progress(std::size_t /*done*/, std::size_t /*total*/, const std::string& /*text*/,
                        std::string_view /*current*/) {}
  // Recount the "적용 대상 파일" figure from the registry.
  virtual void update_check_status() {}
  // Recompute the icon of mod row `m_node` from its file entries.
  virtual void update_mod_ui(const std::string& /*m_node*/) {}
  // Something the run passed over without stopping (worded for the user).
  // The window shows nothing for it; the CLI prints it on standard error.
  virtual void warning(const std::string& /*text*/) {}

  // The last call of a run, successful or not. After it the run touches
  // nothing any more and holds no lock.
  virtual void finish_analysis(const AnalysisOutcome& /*outcome*/) {}
  virtual void finish_merge(const MergeOutcome& /*outcome*/) {}
};

}  // namespace zavrin
