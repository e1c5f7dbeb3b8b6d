#include "runs/analysis_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/unicode_text.h"
#include "io/file_size.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"
#include "runs/folder_walk.h"
#include "runs/merge_status.h"
#include "runs/mod_list.h"
#include "runs/original_lookup.h"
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
  // A second file of the mod with the same path, or with one that differs
  // only in letter case: passed over with a warning naming the kept copy.
  bool duplicate = false;
  std::string kept_path;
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
  std::string rel;  // the spelling met first, which keys the path
  // The original copy's own spelling on disk (empty when there is none),
  // and the warning when several names fold alike.
  std::string original_rel;
  std::string ambiguity;
  // Every spelling met, the original's first.
  std::vector<std::string> spellings;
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
      : ws_(workspace),
        events_(events),
        registry_(workspace.registry),
        jobs_(resolved_jobs(jobs)),
        originals_(ws_.folders.paths.origin) {}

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
    for (const PathWork& work : paths_) {
      if (work.spellings.size() < 2) continue;
      events_.warning(path_spellings_line(work.spellings));
      outcome.path_spellings.push_back(work.spellings);
    }
  }

  // ---- The steps of a path, on the pool's threads -----------------------

  void load_base(std::size_t p) override {
    PathWork& work = paths_[p];
    work.original_missing = work.original_rel.empty();
    if (!work.original_missing) {
      work.cumulative_base = base_document(
          ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, work.original_rel))
              .document);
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
    entry.rel = slot.rel;
    entry.path = slot.path;
    entry.read_error = slot.loaded.error.text();
    set_tag_and_status(entry, slot.loaded.ok(), copy_is_base, found);
    // The copy is folded in: its document is not needed any more.
    slot.loaded = LoadResult{};

    // Only read while the run lasts: nothing saves the selections then.
    SavedFile saved = find_saved_file(ws_.settings.saved_settings, mod, slot.rel);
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
  //
  // Spellings that fold alike (simple Unicode case folding) are one path,
  // as the game and Windows take them: one base, one original, one history.
  void plan() {
    std::unordered_map<std::string, std::size_t> path_of;  // by folded path
    for (std::size_t m = 0; m < mods_.size(); ++m) {
      const ModToAnalyse& mod = mods_[m];
      // The mod's folded paths -> the copy kept for each.
      std::unordered_map<std::string, std::string> paths_in_mod;
      for (const WalkedFile& file : mod.files) {
        FileSlot& slot = slots_.emplace_back();
        slot.mod = m;
        slot.rel = ZavrinAnalyzerEngine::get_standard_rel_path(file.folder, file.name, mod.folder);
        slot.f_id = file_row_id(mod.name, slot.rel);
        slot.path = file.path();
        // Two files of one mod with one path (one under the mod's leading
        // "data" folder, one beside it, or two spellings that differ only
        // in letter case) would be one file in the game: the first in walk
        // order is kept.
        const std::string folded = unicode::fold_case(slot.rel);
        if (auto kept = paths_in_mod.find(folded); kept != paths_in_mod.end()) {
          slot.duplicate = true;
          slot.kept_path = kept->second;
          continue;
        }
        paths_in_mod.emplace(folded, slot.path);
        auto [found, inserted] = path_of.emplace(folded, paths_.size());
        if (inserted) {
          PathWork& work = paths_.emplace_back();
          work.rel = slot.rel;
          // The file system is looked at here, on one thread, in the order
          // of the paths' first encounters.
          const OriginalCopy original = originals_.find(slot.rel);
          work.ambiguity = original.ambiguity;
          if (original.found()) {
            work.original_rel = original.rel;
            if (original.rel != slot.rel) work.spellings.push_back(original.rel);
          }
          // Only the order of the paths' starts depends on the weights.
          if (jobs_ > 1 && original.found())
            work.weight = io::file_size_hint(
                io::path_from_utf8(original_path(registry_.origin_dir, work.original_rel)));
        }
        PathWork& work = paths_[found->second];
        if (std::find(work.spellings.begin(), work.spellings.end(), slot.rel) == work.spellings.end())
          work.spellings.push_back(slot.rel);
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
      events_.warning(duplicate_warning(mods_[slot.mod].name, slot.rel, slot.kept_path, slot.path));
      return;
    }
    events_.progress(current_, total_files_, std::string(kAnalysingPrefix) + slot.rel, slot.rel);
    PathWork& work = paths_[slot.path_index];
    if (slot.copy == 0 && !work.ambiguity.empty()) events_.warning(work.ambiguity);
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
  OriginalLookup originals_;  // used only while planning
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

std::string path_spellings_text(const std::vector<std::string>& spellings) {
  std::string text;
  for (const std::string& spelling : spellings) text += (text.empty() ? "" : ", ") + spelling;
  return text;
}

std::string path_spellings_line(const std::vector<std::string>& spellings) {
  return std::string(kPathSpellingsHeading.substr(2)) + " " + path_spellings_text(spellings);
}

std::string analysis_completion_text(const AnalysisOutcome& outcome) {
  std::string text(kAnalysisDoneText);
  if (!outcome.unsafe_mod_names.empty()) {
    text += kUnsafeModNamesHeading;
    for (const std::string& name : outcome.unsafe_mod_names) text += "\n" + shown_mod_name(name);
  }
  if (!outcome.path_spellings.empty()) {
    text += kPathSpellingsHeading;
    for (const std::vector<std::string>& spellings : outcome.path_spellings) {
      text += "\n" + path_spellings_text(spellings);
    }
  }
  if (outcome.last_merge.stale) {
    text += "\n마지막 병합 이후 변경됨: 입력 " + std::to_string(outcome.last_merge.inputs) + "개, 결과 " +
            std::to_string(outcome.last_merge.results) + "개";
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
  } else {
    if (options.settings_save == SettingsSave::Silent)
      outcome.settings_save = save_settings_silently(workspace);
    if (options.last_merge == LastMergeCheck::Look && !workspace.folders.paths.save.empty()) {
      // Only a record that reads and shows changes says anything; no record
      // or one that cannot be used leaves the box as it is.
      const MergeStatus status = check_merge_status(workspace.folders);
      if (status.state == MergeStatus::State::Stale) {
        outcome.last_merge.stale = true;
        outcome.last_merge.inputs = status.input_changes();
        outcome.last_merge.results = status.result_changes();
      }
    }
  }
  events.finish_analysis(outcome);
  return outcome;
}

}  // namespace zavrin
