#include "runs/analysis_run.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/unicode_text.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"
#include "runs/folder_walk.h"
#include "runs/merge_status.h"
#include "runs/mod_list.h"
#include "runs/original_lookup.h"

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
};

std::string duplicate_warning(const std::string& mod, const std::string& rel, const std::string& kept,
                              const std::string& skipped) {
  return "같은 경로(" + rel + ")의 파일이 모드 '" + mod + "'에 두 개 있어 먼저 찾은 " + kept +
         " 파일만 분석하고 " + skipped + " 파일은 건너뜁니다.";
}

class AnalysisRun {
 public:
  AnalysisRun(Workspace& workspace, RunEvents& events)
      : ws_(workspace),
        events_(events),
        registry_(workspace.registry),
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

    std::vector<ModToAnalyse> mods = find_mods(list.mods, outcome.unsafe_mod_names);
    for (const ModToAnalyse& mod : mods) total_files_ += mod.files.size();
    outcome.total_files = total_files_;

    for (const ModToAnalyse& mod : mods) analyse_mod(mod);

    outcome.mods_analysed = mods.size();
    outcome.files_analysed = registry_.file_registry.size();
    outcome.duplicates_skipped = duplicates_;
    outcome.unreadable_files = unreadable_;
    for (const std::string& folded : fold_order_) {
      const std::vector<std::string>& spellings = spellings_.at(folded);
      if (spellings.size() < 2) continue;
      events_.warning(path_spellings_line(spellings));
      outcome.path_spellings.push_back(spellings);
    }
  }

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
      mods.push_back(ModToAnalyse{name, folder, walk_json_files(folder)});
    }
    return mods;
  }

  void analyse_mod(const ModToAnalyse& mod) {
    const std::string m_node = mod_row_id(mod.name);
    events_.insert_mod_row(m_node, mod_row_text(kIconAll, mod.name));
    std::size_t group;
    {
      std::lock_guard<std::mutex> hold(registry_.lock);
      group = registry_.tree_data.size();
      registry_.tree_data.push_back(ModGroup{mod.name, {}, mod.folder});
    }
    paths_in_mod_.clear();
    for (const WalkedFile& file : mod.files) analyse_file(mod, m_node, group, file);
    events_.update_mod_ui(m_node);
  }

  void analyse_file(const ModToAnalyse& mod, const std::string& m_node, std::size_t group,
                    const WalkedFile& file) {
    const std::string rel = ZavrinAnalyzerEngine::get_standard_rel_path(file.folder, file.name, mod.folder);
    std::string f_id = file_row_id(mod.name, rel);
    const std::string path = file.path();

    // Two files of one mod with one path (one under the mod's leading "data"
    // folder, one beside it, or two spellings that differ only in letter
    // case) would be one file in the game: the first in walk order is kept,
    // the later one is passed over with a warning.
    const std::string folded = unicode::fold_case(rel);
    if (auto kept = paths_in_mod_.find(folded); kept != paths_in_mod_.end()) {
      ++duplicates_;
      ++current_;
      events_.warning(duplicate_warning(mod.name, rel, kept->second, path));
      return;
    }
    paths_in_mod_.emplace(folded, path);

    events_.progress(current_, total_files_, std::string(kAnalysingPrefix) + rel, rel);

    LoadResult copy = ZavrinAnalyzerEngine::safe_load_json(path);

    // The base of this path: on its first encounter the original, or this
    // mod's own copy when there is no original. Spellings that fold alike
    // are one path, kept under the spelling met first.
    auto [first_spelling, new_path] = first_spelling_.try_emplace(folded, rel);
    const std::string& path_key = first_spelling->second;
    if (new_path) fold_order_.push_back(folded);
    std::vector<std::string>& spellings = spellings_[folded];
    auto base_it = virtual_base_.find(path_key);
    const bool first_encounter = base_it == virtual_base_.end();
    HistoryMap* history = nullptr;
    // A document compared with itself shows no change (every value equals
    // itself, NaN included), so a copy that becomes the base is not compared.
    bool copy_is_base = false;
    if (first_encounter) {
      Value loaded;
      const OriginalCopy original = originals_.find(rel);
      if (!original.ambiguity.empty()) events_.warning(original.ambiguity);
      if (!original.found()) {
        new_files_.insert(path_key);
        loaded = std::move(copy.document);
        copy_is_base = true;
      } else {
        if (original.rel != rel) spellings.push_back(original.rel);
        loaded =
            ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, original.rel)).document;
      }
      base_it = virtual_base_.emplace(path_key, base_document(std::move(loaded))).first;
      std::lock_guard<std::mutex> hold(registry_.lock);
      history = &(registry_.history_cache[path_key] = HistoryMap{});
    } else {
      // Only this thread ever touches the history maps: no lock needed to
      // read the one made on the first encounter.
      history = &registry_.history_cache.at(path_key);
    }
    if (std::find(spellings.begin(), spellings.end(), rel) == spellings.end()) spellings.push_back(rel);
    Value& cumulative_base = base_it->second;

    // One walk on the cumulative base itself: it logs what this mod does,
    // its deletions included, and folds the additions and changes in while
    // the deleted members and items stay for the mods after it. This is
    // what diffing a copy of the base with deletions applied, and then the
    // base itself without, would give (see record_unapplied_deletions).
    std::vector<ChangeLogEntry> log;
    DiffResult found;
    if (copy.ok() && !copy_is_base) {
      DiffOptions options;
      options.logs = &log;
      options.history_map = history;
      options.current_mod = mod.name;
      options.record_unapplied_deletions = true;
      found = ZavrinAnalyzerEngine::deep_diff_merge(cumulative_base, copy.document, options);
    }

    FileEntry entry;
    entry.mod = mod.name;
    entry.rel = rel;
    entry.path = path;
    entry.read_error = copy.error.text();
    set_tag_and_status(entry, copy.ok(), first_encounter && new_files_.count(path_key) != 0, found);

    SavedFile saved = find_saved_file(ws_.settings.saved_settings, mod.name, rel);
    entry.changes.reserve(log.size());
    for (ChangeLogEntry& logged : log) {
      bool selected = saved.restored_selection(logged.change_key);
      entry.changes.push_back(make_change_record(std::move(logged), selected));
    }
    // A saved file state counts only for an entry without change records;
    // one with records derives its state from the restored selections.
    entry.checked_state = entry.changes.empty() ? saved.restored_file_state()
                                                : std::string(state_from_selections(entry.changes));

    events_.insert_file_row(m_node, f_id, file_row_text(state_icon(entry.checked_state), rel), entry.status,
                            entry.tag);
    {
      std::lock_guard<std::mutex> hold(registry_.lock);
      registry_.tree_data[group].files.push_back(f_id);
      registry_.file_registry.insert(std::move(f_id), std::move(entry));
    }
    ++current_;
  }

  void set_tag_and_status(FileEntry& entry, bool readable, bool first_carrier_of_new_path,
                          const DiffResult& found) {
    if (!readable) {
      // A copy that cannot be read changes nothing, but saying "-" would
      // hide that it was never looked at.
      ++unreadable_;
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

  std::size_t total_files_ = 0;
  std::size_t current_ = 0;
  std::size_t duplicates_ = 0;
  std::size_t unreadable_ = 0;
  // Path -> cumulative base; belongs to this run alone.
  std::unordered_map<std::string, Value> virtual_base_;
  // Paths whose first carrier supplied the base (no original found).
  std::unordered_set<std::string> new_files_;
  OriginalLookup originals_;
  // Folded path -> the spelling met first, which keys the path's base.
  std::unordered_map<std::string, std::string> first_spelling_;
  // Folded path -> every spelling met (the original's first), and the
  // folded paths in the order they were first met.
  std::unordered_map<std::string, std::vector<std::string>> spellings_;
  std::vector<std::string> fold_order_;
  // The current mod's folded paths -> the copy kept for each.
  std::unordered_map<std::string, std::string> paths_in_mod_;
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
    AnalysisRun(workspace, events).run(outcome);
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
