/*
 * Implements the analysis records, their row identifiers and the rules that turn selections into
 * states and icons. Choices flow upwards: the selected flags of a file's records give its
 * checked_state through update_entry_state, and that state decides the icons, the counter and
 * whether the file takes part. FileRegistry pairs a vector, which keeps the order, with an index
 * from identifier to position. Nothing here takes the registry lock; that is left to the caller.
 */
#include "runs/registry.h"

#include <utility>

namespace zavrin {

// The base class must be named: an unqualified clone() would call this method again without end.
ChangeRecord ChangeRecord::clone() const { return ChangeRecord{ChangeLogEntry::clone(), selected}; }

ChangeRecord make_change_record(ChangeLogEntry&& log_entry, bool selected) {
  return ChangeRecord{std::move(log_entry), selected};
}

// Copied field by field because the change records are move-only. A field added to FileEntry must
// be added here too, or clones lose it.
FileEntry FileEntry::clone() const {
  FileEntry copy;
  copy.mod = mod;
  copy.rel = rel;
  copy.path = path;
  copy.checked_state = checked_state;
  copy.changes.reserve(changes.size());
  for (const ChangeRecord& change : changes) copy.changes.push_back(change.clone());
  copy.status = status;
  copy.tag = tag;
  copy.read_error = read_error;
  return copy;
}

std::string mod_row_id(std::string_view mod) {
  std::string id = "MOD|";
  id += mod;
  return id;
}

std::string file_row_id(std::string_view mod, std::string_view rel) {
  std::string id = "FILE|";
  id.reserve(id.size() + mod.size() + 1 + rel.size());
  id += mod;
  id += '|';
  id += rel;
  return id;
}

// Works for file rows as well: "FILE|A|x.json" and "MOD|A" both give "A". Without any bar the
// result is empty.
std::string mod_name_of_row(std::string_view m_node) {
  std::size_t first = m_node.find('|');
  if (first == std::string_view::npos) return {};
  std::string_view rest = m_node.substr(first + 1);
  return std::string(rest.substr(0, rest.find('|')));
}

std::string mod_row_text(std::string_view icon, std::string_view mod) {
  std::string text(icon);
  text += " 📦 ";
  text += mod;
  return text;
}

std::string file_row_text(std::string_view icon, std::string_view rel) {
  std::string text(icon);
  text += ' ';
  text += rel;
  return text;
}

bool takes_part(std::string_view checked_state) {
  return checked_state == kStateAll || checked_state == kStatePartial;
}

std::string_view state_icon(std::string_view checked_state) {
  if (checked_state == kStateAll) return kIconAll;
  if (checked_state == kStatePartial) return kIconPartial;
  return kIconNone;
}

std::string_view state_from_selections(const std::vector<ChangeRecord>& changes) {
  std::size_t selected = 0;
  for (const ChangeRecord& change : changes) selected += change.selected ? 1 : 0;
  if (selected == changes.size()) return kStateAll;
  if (selected == 0) return kStateNone;
  return kStatePartial;
}

void update_entry_state(FileEntry& entry) {
  // With no records, 0 selected equals 0 in total and the rule would answer ALL, overwriting the
  // file-level choice.
  if (entry.changes.empty()) return;
  entry.checked_state = std::string(state_from_selections(entry.changes));
}

// PARTIAL sets both flags, so one such row fixes the icon at partial whatever rows follow.
void ModIcon::add(std::string_view checked_state) {
  if (checked_state == kStateAll || checked_state == kStatePartial) some_on_ = true;
  if (checked_state == kStateNone || checked_state == kStatePartial) some_off_ = true;
}

std::string_view ModIcon::icon() const {
  if (some_on_ && !some_off_) return kIconAll;
  if (some_off_ && !some_on_) return kIconNone;
  return kIconPartial;
}

const FileEntry* FileRegistry::find(const std::string& f_id) const {
  auto it = index_.find(f_id);
  return it == index_.end() ? nullptr : &items_[it->second].entry;
}

FileEntry* FileRegistry::find(const std::string& f_id) {
  auto it = index_.find(f_id);
  return it == index_.end() ? nullptr : &items_[it->second].entry;
}

bool FileRegistry::insert(std::string f_id, FileEntry entry) {
  // The size before the append is the position the new item will get. The identifier is copied
  // into the index here because it is moved into the item below. Positions stay right because
  // items are only appended or all cleared together.
  auto [it, inserted] = index_.emplace(f_id, items_.size());
  if (!inserted) return false;
  items_.push_back(Item{std::move(f_id), std::move(entry)});
  return true;
}

void FileRegistry::clear() {
  items_.clear();
  index_.clear();
}

CheckCounts count_checked(const FileRegistry& registry) {
  CheckCounts counts;
  counts.total = registry.size();
  for (const FileRegistry::Item& item : registry)
    counts.applied += takes_part(item.entry.checked_state) ? 1 : 0;
  return counts;
}

// Does not lock by itself: the mutex is not recursive, so a caller already holding it would
// deadlock.
void Registry::clear() {
  file_registry.clear();
  history_cache.clear();
  tree_data.clear();
  change_shapes.clear();
  conflicts.reset();
  origin_dir.clear();
  mods_files_dir.clear();
}

}  // namespace zavrin
