#include "runs/analysis_run.h"

#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"
#include "runs/folder_walk.h"
#include "runs/mod_list.h"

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
      : ws_(workspace), events_(events), registry_(workspace.registry) {}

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
    for (const WalkedFile& file : mod.files) analyse_file(mod, m_node, group, file);
    events_.update_mod_ui(m_node);
  }

  void analyse_file(const ModToAnalyse& mod, const std::string& m_node, std::size_t group,
                    const WalkedFile& file) {
    const std::string rel = ZavrinAnalyzerEngine::get_standard_rel_path(file.folder, file.name, mod.folder);
    std::string f_id = file_row_id(mod.name, rel);
    const std::string path = file.path();

    // Two files of one mod with one path (one under the mod's leading "data"
    // folder, one beside it) would share a row identifier: the first in walk
    // order is kept, the later one is passed over with a warning.
    if (const FileEntry* kept = registry_.file_registry.find(f_id)) {
      ++duplicates_;
      ++current_;
      events_.warning(duplicate_warning(mod.name, rel, kept->path, path));
      return;
    }

    events_.progress(current_, total_files_, std::string(kAnalysingPrefix) + rel, rel);

    LoadResult copy = ZavrinAnalyzerEngine::safe_load_json(path);

    // The base of this path: on its first encounter the original, or this
    // mod's own copy when there is no original.
    auto base_it = virtual_base_.find(rel);
    const bool first_encounter = base_it == virtual_base_.end();
    HistoryMap* history = nullptr;
    // A document compared with itself shows no change (every value equals
    // itself, NaN included), so a copy that becomes the base is not compared.
    bool copy_is_base = false;
    if (first_encounter) {
      Value loaded;
      if (original_missing(registry_.origin_dir, rel)) {
        new_files_.insert(rel);
        loaded = std::move(copy.document);
        copy_is_base = true;
      } else {
        loaded = ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, rel)).document;
      }
      base_it = virtual_base_.emplace(rel, base_document(std::move(loaded))).first;
      std::lock_guard<std::mutex> hold(registry_.lock);
      history = &(registry_.history_cache[rel] = HistoryMap{});
    } else {
      // Only this thread ever touches the history maps: no lock needed to
      // read the one made on the first encounter.
      history = &registry_.history_cache.at(rel);
    }
    Value& cumulative_base = base_it->second;

    // One walk on the cumulative base itself: it logs what this mod does,
    // its deletions included, and folds the additions and changes in while
    // the deleted members and items stay for the mods after it. This is
    // what diffing a copy of the base with deletions applied, and then the
    // base itself without, would give (see record_unapplied_deletions).
    std::vector<ChangeLogEntry> log;
    RouteShapes shapes;
    DiffResult found;
    if (copy.ok() && !copy_is_base) {
      DiffOptions options;
      options.logs = &log;
      options.route_shapes = &shapes;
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
    set_tag_and_status(entry, copy.ok(), first_encounter && new_files_.count(rel) != 0, found);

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
      registry_.change_shapes.push_back(std::move(shapes));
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
  } else if (options.settings_save == SettingsSave::Silent) {
    outcome.settings_save = save_settings_silently(workspace);
  }
  events.finish_analysis(outcome);
  return outcome;
}

}  // namespace zavrin
