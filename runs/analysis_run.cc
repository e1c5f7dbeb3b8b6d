#include "runs/analysis_run.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "io/file_name_case.h"
#include "io/file_size.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"
#include "runs/folder_walk.h"
#include "runs/mod_list.h"
#include "runs/path_pool.h"

namespace zavrin {
namespace {

// A run's failure that ends it at once, with its message for the user.
struct RunFailure {
  std::string message;
};

// One enabled mod whose folder exists, with its JSON files in walk order.
struct ModToAnalyse {
  std::string name;
  std::string folder;
  std::vector<WalkedFile> files;
  std::vector<std::string> passed_over;  // names that are no text (folder_walk.h)
};

std::string passed_over_warning(const std::string& path) {
  return "이름을 글자로 읽을 수 없어 건너뜁니다: " + path;
}

// Where letter case does not tell file names apart (Windows), two mods that
// spell one path differently write one file; until the paths are unified,
// the analysis keeps them apart and says so.
std::string spelling_warning(const std::string& mod, const std::string& rel, const std::string& first) {
  return "모드 '" + mod + "'의 경로(" + rel + ")는 앞서 나온 경로(" + first +
         ")와 대소문자만 달라 같은 파일을 가리킵니다. 두 경로는 따로 분석됩니다.";
}

std::string duplicate_warning(const std::string& mod, const std::string& rel, const std::string& kept,
                              const std::string& skipped) {
  return "같은 경로(" + rel + ")의 파일이 모드 '" + mod + "'에 두 개 있어 먼저 찾은 " + kept +
         " 파일만 분석하고 " + skipped + " 파일은 건너뜁니다.";
}

// One JSON file of one mod, in the order the run meets it.
struct FileSlot {
  std::size_t mod = 0;  // index into the run's mods
  std::string rel;
  std::string f_id;
  std::string path;
  // A second file of the mod with the same path: passed over with a warning.
  bool duplicate = false;
  std::size_t path_index = 0;  // the path's index in the plan
  std::size_t copy = 0;        // which carrier of the path, in load order

  // Made by the path's fold; handed over and moved into the registry.
  LoadResult loaded;
  FileEntry entry;
  // The segments of each of the entry's change routes, in record order.
  RouteShapes shapes;
};

// One standard relative path and its carriers in load order.
struct PathWork {
  std::string rel;
  std::vector<std::size_t> slots;
  std::uint64_t weight = 0;  // the bytes of its files, to start the heaviest first

  // The state of the path's folds, touched only by its steps.
  bool original_missing = false;
  Value cumulative_base;
  // Which mod last added or changed each route: moved into the registry
  // once the path's last entry is handed over.
  HistoryMap history;
};

class AnalysisRun : public PathSteps {
 public:
  AnalysisRun(Workspace& workspace, RunEvents& events, std::size_t jobs)
      : ws_(workspace), events_(events), registry_(workspace.registry), jobs_(resolved_jobs(jobs)) {}

  void run(AnalysisOutcome& outcome) {
    events_.clear_tree();
    {
      std::lock_guard<std::mutex> hold(registry_.lock);
      registry_.clear();
      registry_.origin_dir = ws_.folders.paths.origin;
      registry_.mods_files_dir = ws_.folders.ini_info.mods_files_dir;
    }
    events_.clear_search_text();
    events_.update_check_status();

    ModListResult list = read_active_mod_list(ws_.folders.ini_info.ini_path);
    if (!list.ok()) throw RunFailure{list.error};

    mods_ = find_mods(list.mods, outcome.unsafe_mod_names);
    for (const ModToAnalyse& mod : mods_) total_files_ += mod.files.size();
    outcome.total_files = total_files_;

    plan();
    std::vector<PathSize> sizes;
    sizes.reserve(paths_.size());
    for (const PathWork& work : paths_) sizes.push_back(PathSize{work.slots.size(), work.weight});
    PathPool pool(std::move(sizes), *this, jobs_);
    pool_ = &pool;

    std::size_t next = 0;
    for (std::size_t m = 0; m < mods_.size(); ++m) {
      const ModToAnalyse& mod = mods_[m];
      const std::string m_node = mod_row_id(mod.name);
      events_.insert_mod_row(m_node, mod_row_text(kIconAll, mod.name));
      std::size_t group;
      {
        std::lock_guard<std::mutex> hold(registry_.lock);
        group = registry_.tree_data.size();
        registry_.tree_data.push_back(ModGroup{mod.name, {}, mod.folder});
      }
      for (const std::string& path : mod.passed_over) events_.warning(passed_over_warning(path));
      for (; next < slots_.size() && slots_[next].mod == m; ++next) hand_over(slots_[next], m_node, group);
      events_.update_mod_ui(m_node);
    }
    pool.wait_all();

    outcome.mods_analysed = mods_.size();
    outcome.files_analysed = registry_.file_registry.size();
    outcome.duplicates_skipped = duplicates_;
    outcome.unreadable_files = unreadable_;
  }

  // ---- The steps of a path, on the pool's threads -----------------------

  void load_base(std::size_t p) override {
    PathWork& work = paths_[p];
    work.original_missing = original_missing(registry_.origin_dir, work.rel);
    if (!work.original_missing) {
      work.cumulative_base = base_document(
          ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, work.rel)).document);
    }
  }

  void load_copy(std::size_t p, std::size_t copy) override {
    FileSlot& slot = slots_[paths_[p].slots[copy]];
    slot.loaded = ZavrinAnalyzerEngine::safe_load_json(slot.path);
  }

  void fold_copy(std::size_t p, std::size_t copy) override {
    PathWork& work = paths_[p];
    FileSlot& slot = slots_[work.slots[copy]];
    const std::string& mod = mods_[slot.mod].name;
    // The first carrier of a path without an original supplies the base.
    // A document compared with itself shows no change (every value equals
    // itself, NaN included), so a copy that becomes the base is not
    // compared.
    const bool first_encounter = copy == 0;
    const bool copy_is_base = first_encounter && work.original_missing;
    if (copy_is_base) work.cumulative_base = base_document(std::move(slot.loaded.document));

    // One walk on the cumulative base itself: it logs what this mod does,
    // its deletions included, and folds the additions and changes in while
    // the deleted members and items stay for the mods after it. This is
    // what diffing a copy of the base with deletions applied, and then the
    // base itself without, would give (see record_unapplied_deletions).
    std::vector<ChangeLogEntry> log;
    DiffResult found;
    if (slot.loaded.ok() && !copy_is_base) {
      DiffOptions options;
      options.logs = &log;
      options.route_shapes = &slot.shapes;
      options.history_map = &work.history;
      options.current_mod = mod;
      options.record_unapplied_deletions = true;
      found = ZavrinAnalyzerEngine::deep_diff_merge(work.cumulative_base, slot.loaded.document, options);
    }

    FileEntry& entry = slot.entry;
    entry.mod = mod;
    entry.rel = work.rel;
    entry.path = slot.path;
    entry.read_error = slot.loaded.error.text();
    set_tag_and_status(entry, slot.loaded.ok(), copy_is_base, found);
    // The copy is folded in: its document is not needed any more.
    slot.loaded = LoadResult{};

    // Only read while the run lasts: nothing saves the selections then.
    SavedFile saved = find_saved_file(ws_.settings.saved_settings, mod, work.rel);
    entry.changes.reserve(log.size());
    // The keys are made only to look the saved choices up.
    std::string key;
    for (ChangeLogEntry& logged : log) {
      bool selected = true;
      if (saved.exists()) {
        key.clear();
        logged.append_change_key(key);
        selected = saved.restored_selection(key);
      }
      entry.changes.push_back(make_change_record(std::move(logged), selected));
    }
    // A saved file state counts only for an entry without change records;
    // one with records derives its state from the restored selections.
    entry.checked_state = entry.changes.empty() ? saved.restored_file_state()
                                                : std::string(state_from_selections(entry.changes));
  }

  void finish_path(std::size_t p) override { paths_[p].cumulative_base = Value(); }

 private:
  // The mods whose folder exists, each walked once: the count of all files
  // (the progress bar's maximum) comes before the first comparison. A name
  // that is not a plain folder name would reach outside the mods folder; it
  // is passed over like a mod whose folder does not exist, but named.
  std::vector<ModToAnalyse> find_mods(const std::vector<std::string>& names,
                                      std::vector<std::string>& unsafe) const {
    std::vector<ModToAnalyse> mods;
    for (const std::string& name : names) {
      if (!is_plain_folder_name(name)) {
        unsafe.push_back(name);
        events_.warning(unsafe_mod_name_line(name));
        continue;
      }
      std::string folder = io::join_path(ws_.folders.ini_info.mods_files_dir, name);
      if (!io::something_exists(io::path_from_utf8(folder))) continue;
      ModToAnalyse& mod = mods.emplace_back(ModToAnalyse{name, folder, {}, {}});
      mod.files = walk_json_files(folder, &mod.passed_over);
    }
    return mods;
  }

  // Every file's path and row identifier, and the carriers of each path in
  // load order, before anything is compared.
  void plan() {
    std::unordered_map<std::string, std::size_t> path_of;
    std::unordered_set<std::string> f_ids;
    for (std::size_t m = 0; m < mods_.size(); ++m) {
      const ModToAnalyse& mod = mods_[m];
      for (const WalkedFile& file : mod.files) {
        FileSlot& slot = slots_.emplace_back();
        slot.mod = m;
        slot.rel = ZavrinAnalyzerEngine::get_standard_rel_path(file.folder, file.name, mod.folder);
        slot.f_id = file_row_id(mod.name, slot.rel);
        slot.path = file.path();
        // Two files of one mod with one path (one under the mod's leading
        // "data" folder, one beside it) would share a row identifier: the
        // first in walk order is kept.
        slot.duplicate = !f_ids.insert(slot.f_id).second;
        if (slot.duplicate) continue;
        auto [found, inserted] = path_of.emplace(slot.rel, paths_.size());
        if (inserted) {
          PathWork& work = paths_.emplace_back();
          work.rel = slot.rel;
          // Only the order of the paths' starts depends on the weights.
          if (jobs_ > 1)
            work.weight =
                io::file_size_hint(io::path_from_utf8(original_path(registry_.origin_dir, work.rel)));
        }
        PathWork& work = paths_[found->second];
        slot.path_index = found->second;
        slot.copy = work.slots.size();
        work.slots.push_back(slots_.size() - 1);
        if (jobs_ > 1) work.weight += io::file_size_hint(io::path_from_utf8(slot.path));
      }
    }
  }

  void hand_over(FileSlot& slot, const std::string& m_node, std::size_t group) {
    if (slot.duplicate) {
      ++duplicates_;
      ++current_;
      const FileEntry* kept = registry_.file_registry.find(slot.f_id);
      events_.warning(duplicate_warning(mods_[slot.mod].name, slot.rel, kept->path, slot.path));
      return;
    }
    events_.progress(current_, total_files_, std::string(kAnalysingPrefix) + slot.rel, slot.rel);
    if (io::names_ignore_case()) warn_of_another_spelling(mods_[slot.mod].name, slot.rel);
    PathWork& work = paths_[slot.path_index];
    pool_->wait_folded(slot.path_index, slot.copy);
    FileEntry entry = std::move(slot.entry);
    if (entry.tag == kTagUnreadable) ++unreadable_;
    events_.insert_file_row(m_node, slot.f_id, file_row_text(state_icon(entry.checked_state), slot.rel),
                            entry.status, entry.tag);
    {
      std::lock_guard<std::mutex> hold(registry_.lock);
      registry_.tree_data[group].files.push_back(slot.f_id);
      registry_.file_registry.insert(std::move(slot.f_id), std::move(entry));
      registry_.change_shapes.push_back(std::move(slot.shapes));
      // The path's last carrier: nothing changes its history any more.
      if (slot.copy + 1 == work.slots.size()) registry_.history_cache[work.rel] = std::move(work.history);
    }
    ++current_;
  }

  void warn_of_another_spelling(const std::string& mod, const std::string& rel) {
    const auto [first, inserted] = first_spelling_.emplace(io::name_key(rel), rel);
    if (!inserted && first->second != rel) events_.warning(spelling_warning(mod, rel, first->second));
  }

  void set_tag_and_status(FileEntry& entry, bool readable, bool first_carrier_of_new_path,
                          const DiffResult& found) const {
    if (!readable) {
      // A copy that cannot be read changes nothing, but saying "-" would
      // hide that it was never looked at.
      entry.tag = kTagUnreadable;
      entry.status = kStatusUnreadable;
    } else if (first_carrier_of_new_path) {
      const bool has_origin = !registry_.origin_dir.empty();
      entry.tag = has_origin ? kTagAddedFile : kTagBaseline;
      entry.status = has_origin ? kStatusAddedFile : kStatusBaseline;
    } else if (found.has_deletion) {
      entry.tag = kTagDeleted;
      entry.status = kStatusDeleted;
    } else if (found.has_change) {
      entry.tag = kTagChanged;
      entry.status = kStatusChanged;
    } else {
      entry.tag = kTagUnchanged;
      entry.status = kStatusUnchanged;
    }
  }

  Workspace& ws_;
  RunEvents& events_;
  Registry& registry_;
  const std::size_t jobs_;
  PathPool* pool_ = nullptr;  // the pool of the run under way

  std::vector<ModToAnalyse> mods_;
  std::vector<FileSlot> slots_;  // every file of every mod, in the order met
  std::vector<PathWork> paths_;  // in the order first met
  std::size_t total_files_ = 0;
  std::size_t current_ = 0;
  std::size_t duplicates_ = 0;
  std::size_t unreadable_ = 0;
  // The first spelling of each path, by its file-name key.
  std::unordered_map<std::string, std::string> first_spelling_;
};

}  // namespace

std::string unsafe_mod_name_line(const std::string& name) {
  // The heading without its empty line: "…건너뛴 모드: 'name'".
  return std::string(kUnsafeModNamesHeading.substr(2)) + " " + shown_mod_name(name);
}

std::string shown_mod_name(const std::string& name) {
  // A line break or another control character would break the box's lines
  // and the command line's one-line warnings: each is shown as its code.
  std::string shown = "'";
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

std::string analysis_completion_text(const AnalysisOutcome& outcome) {
  std::string text(kAnalysisDoneText);
  if (!outcome.unsafe_mod_names.empty()) {
    text += kUnsafeModNamesHeading;
    for (const std::string& name : outcome.unsafe_mod_names) text += "\n" + shown_mod_name(name);
  }
  return text;
}

AnalysisStart check_analysis_start(const FolderSettings& folders) {
  if (folders.paths.utility.empty()) return AnalysisStart::NoUtilityFolder;
  if (folders.paths.origin.empty()) return AnalysisStart::NoOriginFolder;
  return AnalysisStart::Ready;
}

AnalysisOutcome run_analysis(Workspace& workspace, RunEvents& events, const AnalysisOptions& options) {
  AnalysisOutcome outcome;
  if (workspace.folders.paths.utility.empty()) {
    outcome.error = std::string(kUtilityFolderRequiredText);
    events.finish_analysis(outcome);
    return outcome;
  }

  try {
    AnalysisRun(workspace, events, options.jobs).run(outcome);
  } catch (const RunFailure& failure) {
    outcome.error = failure.message;
  } catch (const std::bad_alloc&) {
    outcome.error = "분석 중 메모리가 부족합니다.";
  } catch (const std::exception& error) {
    outcome.error = std::string("분석 중 오류가 발생했습니다: ") + error.what();
  }

  if (!outcome.ok()) {
    // Nothing of a failed run may be merged or saved: the registry and the
    // tree are left empty.
    {
      std::lock_guard<std::mutex> hold(workspace.registry.lock);
      workspace.registry.clear();
    }
    AnalysisOutcome failed;
    failed.error = std::move(outcome.error);
    outcome = std::move(failed);
    events.clear_tree();
    events.update_check_status();
  } else if (options.settings_save == SettingsSave::Silent) {
    outcome.settings_save = save_settings_silently(workspace);
  }
  events.finish_analysis(outcome);
  return outcome;
}

}  // namespace zavrin
