// The analysis registry: the in-memory result of the last analysis run and
// the one place where the user's choices live.
//
// One file entry per JSON file of every active mod the analysis met, keyed by
// its file row identifier and kept in the order the analysis made them (mods
// in load order, files in walk order); one mod group per analysed mod; one
// history map per path. The analysis builds it from nothing, the tree and the
// change detail window change only the selections in it (`checked_state`,
// `selected`, or `changes` replaced by an edited copy of itself), the merge
// and the settings file only read it.
//
// Threads: while an analysis runs, the worker adds entries and the UI thread
// runs the handed-over recount and mod-row redraw. Both sides take
// `Registry::lock` around every access to `file_registry`, `history_cache`
// and `tree_data` during a run. Outside a run only the UI thread touches the
// registry (a merge worker only reads it while every changing handler is
// blocked), so plain access is fine then.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/change_log_entry.h"
#include "engine/diff_merge.h"
#include "engine/route_shape.h"
#include "engine/value.h"

namespace zavrin {

// ---- Selection states (`checked_state`) ------------------------------------
//
// A file with change records derives its state from their selections
// (`state_from_selections`); a file without change records keeps the file
// level choice, which may come from the settings file as stored: any text
// other than these three counts as not taking part.
inline constexpr std::string_view kStateAll = "ALL";
inline constexpr std::string_view kStateNone = "NONE";
inline constexpr std::string_view kStatePartial = "PARTIAL";

// ---- Change kinds (`ChangeRecord::type`) -----------------------------------
// kChangeAdd, kChangeChange and kChangeDelete (engine/change_log_entry.h).

// ---- Tags and status texts, fixed when an entry is made --------------------
//
// The tag names the tree tag (the row's text colour); the status is the text
// of the tree's "status" column.
inline constexpr std::string_view kTagAddedFile = "ADDED_FILE";  // first carrier of a path the original lacks
inline constexpr std::string_view kTagBaseline =
    "BASELINE";  // first carrier standing in for a missing original
inline constexpr std::string_view kTagDeleted = "DELETED";  // at least one deletion
inline constexpr std::string_view kTagChanged = "CHANGED";  // additions or changes, no deletion
inline constexpr std::string_view kTagUnreadable =
    "UNREADABLE";                                      // the mod's copy could not be read or parsed
inline constexpr std::string_view kTagUnchanged = "";  // nothing found; colours nothing

inline constexpr std::string_view kStatusAddedFile = "모드에 의해 추가됨";
inline constexpr std::string_view kStatusBaseline = "기준(원본)으로 대체됨";
inline constexpr std::string_view kStatusDeleted = "삭제/변경 포함";
inline constexpr std::string_view kStatusChanged = "수정됨";
inline constexpr std::string_view kStatusUnreadable = "읽기 실패";
inline constexpr std::string_view kStatusUnchanged = "-";

// ---- Row icons ------------------------------------------------------------
inline constexpr std::string_view kIconAll = "☑";
inline constexpr std::string_view kIconPartial = "▣";
inline constexpr std::string_view kIconNone = "☐";

// ---- Records ---------------------------------------------------------------

// One difference that a mod's copy makes against the cumulative base: the
// change-log entry of the diff (`type()`, `msg()`, `change_key()`,
// `old_val`, `new_val`) and the user's choice, saved under `change_key()`.
// The change key is unique enough to save the choice under.
struct ChangeRecord : ChangeLogEntry {
  bool selected = true;

  // Values are move-only; the change detail window edits a clone.
  ChangeRecord clone() const;
};

// Builds the record of one log entry with the given selection. The log entry
// is consumed: its values move into the record.
ChangeRecord make_change_record(ChangeLogEntry&& log_entry, bool selected);

// One file of one mod as the analysis met it.
struct FileEntry {
  std::string mod;                    // the mod name
  std::string rel;                    // the standard relative path
  std::string path;                   // this mod's copy: the folder the walk found it in joined with its name
  std::string checked_state;          // kStateAll / kStateNone / kStatePartial, or a stored other text
  std::vector<ChangeRecord> changes;  // in the order the diff logged them; may be empty
  std::string status;                 // STATUS_* text
  std::string tag;                    // TAG_* text
  // Why the mod's copy could not be read or parsed (the reader's message,
  // with line and column for a parse error); empty when it was read.
  std::string read_error;

  FileEntry clone() const;
};

// One analysed mod: its name and the row identifiers of its file entries in
// the order the analysis made them. Made for every active mod whose folder
// exists, also when it holds no JSON file.
struct ModGroup {
  std::string mod_name;
  std::vector<std::string> files;  // f_id of each of the mod's entries
  // The mod's folder as the analysis walked it (mods folder joined with the
  // name). Not part of the written report; the merge's folder-overlap check
  // needs it because the utility folder may change after the analysis.
  std::string folder;
};

// ---- Row identifiers and texts ---------------------------------------------

// "MOD|" + mod name: the mod row identifier (`m_node`).
std::string mod_row_id(std::string_view mod);
// "FILE|" + mod name + "|" + rel: the file row identifier (`f_id`) and the
// key of the entry in `file_registry`.
std::string file_row_id(std::string_view mod, std::string_view rel);
// The mod name of a mod row identifier: the text after the first "|", up to
// the next "|" when there is one.
std::string mod_name_of_row(std::string_view m_node);

// icon + " 📦 " + mod name.
std::string mod_row_text(std::string_view icon, std::string_view mod);
// icon + " " + rel.
std::string file_row_text(std::string_view icon, std::string_view rel);

// ---- Selection rules -------------------------------------------------------

// A file takes part in the merge when its state is ALL or PARTIAL.
bool takes_part(std::string_view checked_state);

// kIconAll for ALL, kIconPartial for PARTIAL, kIconNone for anything else.
std::string_view state_icon(std::string_view checked_state);

// The state rule over change records (at least one): ALL when every record
// is selected, else NONE when none is, else PARTIAL. The comparison with the
// total comes first.
std::string_view state_from_selections(const std::vector<ChangeRecord>& changes);

// Applies the state rule to an entry whose selections have changed: an entry
// without change records keeps its file-level state.
void update_entry_state(FileEntry& entry);

// The icon of a mod row from the states of the file rows shown under it:
// feed each row's state with `add` ("ALL" for a row whose entry has no
// state), then read `icon`. kIconAll when something is on and nothing off,
// kIconNone when something is off and nothing on, kIconPartial otherwise
// (a mix, any PARTIAL, or no row with one of the three states).
class ModIcon {
 public:
  void add(std::string_view checked_state);
  std::string_view icon() const;

 private:
  bool some_on_ = false;
  bool some_off_ = false;
};

// ---- The ordered map of file entries ---------------------------------------

// `file_registry`: file row identifier -> file entry, iterated in insertion
// order, with constant-time lookup. Pointers and references to entries stay
// valid until the next insert or clear.
class FileRegistry {
 public:
  struct Item {
    std::string f_id;  // never changed once inserted: the lookup index holds it
    FileEntry entry;
  };

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  const FileEntry* find(const std::string& f_id) const;
  FileEntry* find(const std::string& f_id);
  bool contains(const std::string& f_id) const { return find(f_id) != nullptr; }

  // Appends the entry under `f_id`. An identifier already present is left as
  // it is and false is returned (the first entry of an identifier wins).
  bool insert(std::string f_id, FileEntry entry);

  void clear();

  // Iteration in insertion order; through the mutable form only the entries
  // may change, never `f_id`.
  std::vector<Item>::iterator begin() { return items_.begin(); }
  std::vector<Item>::iterator end() { return items_.end(); }
  std::vector<Item>::const_iterator begin() const { return items_.begin(); }
  std::vector<Item>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<Item> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

// The counter of the main window: entries that take part against all.
struct CheckCounts {
  std::size_t applied = 0;
  std::size_t total = 0;
};
CheckCounts count_checked(const FileRegistry& registry);

// ---- The registry ----------------------------------------------------------

class ConflictTable;  // runs/conflict_table.h

struct Registry {
  // The registry lock: held by the analysis worker while it empties the
  // registry and while it adds a mod group, a history map or a file entry,
  // and by the UI thread's handed-over readers during a run.
  mutable std::mutex lock;

  FileRegistry file_registry;
  // Per standard relative path: which mod last added or changed each route.
  // Only the analysis worker reads and changes the maps' content.
  std::unordered_map<std::string, HistoryMap> history_cache;
  std::vector<ModGroup> tree_data;  // in load order
  // The segments of every entry's change routes as the diff walk built
  // them, by the entry's place in file_registry: route n is change n's.
  std::vector<RouteShapes> change_shapes;
  // The routes that records of more than one mod share, found from the
  // records and change_shapes the first time they are asked for
  // (registry_conflicts, runs/conflict_view.h) and kept until the next
  // analysis; the UI thread's alone.
  mutable std::shared_ptr<const ConflictTable> conflicts;

  // The original data folder the analysis compared with, exactly as it was
  // given; empty when the analysis ran without one (first carriers stood in).
  // The merge takes its bases from here, not from a folder chosen after the
  // analysis, whose files would not match the change keys.
  std::string origin_dir;
  // The mods folder the analysis walked (the utility folder's "files").
  std::string mods_files_dir;

  // Empties everything above. The caller holds `lock` when a run may be
  // reading concurrently.
  void clear();
};

}  // namespace zavrin
