#include "runs/merge_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/sha256.h"
#include "engine/unicode_text.h"
#include "io/create_folders.h"
#include "io/file_size.h"
#include "io/file_status.h"
#include "io/folder_listing.h"
#include "io/korean_error.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "io/remove.h"
#include "io/temp_files.h"
#include "io/write_below.h"
#include "runs/base_document.h"
#include "runs/clean_folder.h"
#include "runs/merge_keys.h"
#include "runs/merge_record.h"
#include "runs/path_pool.h"
#include "runs/protected_places.h"

namespace zavrin {

namespace fs = std::filesystem;

namespace {

// ---- Starting ------------------------------------------------------------------

MergeStart refused(MergeStartStatus status, std::string message) {
  MergeStart start;
  start.status = status;
  start.message = std::move(message);
  return start;
}

// ---- The run -------------------------------------------------------------------

// The merged document of one path, in the order of the path's first
// taking-part entry, which is the order the files are written in.
struct MergedPath {
  std::string rel;                 // the spelling written: the original's on disk, else the first carrier's
  std::string original_rel;        // the original's spelling on disk; empty without one
  std::string folded;              // the path as letter case does not tell it apart
  std::vector<std::size_t> slots;  // the taking-part entries of the path, in load order
  std::uint64_t weight = 0;        // the bytes of its files, to start the heaviest first
  // Set once a base exists: at once from a readable original, else from the
  // first taking-part copy that reads (its container kind). Still empty at
  // the end: nothing of the path could be read, so it is not written.
  std::optional<Value> document;
  bool original_unreadable = false;
  // The merged file's text, made from `document` once the last copy is in,
  // and its digest for the merge record.
  std::optional<std::string> text;
  std::string text_sha256;
  std::optional<MergeRecord::Input> original_input;  // the original as read
};

// One taking-part entry and its copy, read for the merge.
struct MergeSlot {
  const FileEntry* entry = nullptr;
  std::size_t path_index = 0;
  std::size_t copy = 0;
  LoadResult loaded;
  std::optional<MergeRecord::Input> input;  // the copy as read
  // The analysis read the copy, the merge could not: its selected changes
  // are missing from the written file.
  bool unread_since = false;
};

class MergeRun : public PathSteps {
 public:
  // `record` comes with the merge's settings filled in; the run adds what
  // it reads and writes.
  MergeRun(const Registry& registry, std::string save_folder, bool apply_deletions, std::string reserved,
           MergeRecord record, RunEvents& events, std::size_t jobs)
      : registry_(registry),
        save_folder_(std::move(save_folder)),
        apply_deletions_(apply_deletions),
        reserved_(std::move(reserved)),
        record_(std::move(record)),
        events_(events),
        jobs_(resolved_jobs(jobs)) {}

  MergeOutcome run() {
    MergeOutcome outcome;
    try {
      plan();
      std::vector<PathSize> sizes;
      sizes.reserve(paths_.size());
      for (const MergedPath& merged : paths_) sizes.push_back(PathSize{merged.slots.size(), merged.weight});
      PathPool pool(std::move(sizes), *this, jobs_);
      pool_ = &pool;
      merge_all();
      outcome.unread_copies = std::move(unread_copies_);
      write_all(outcome);
    } catch (const std::bad_alloc&) {
      outcome.error = "병합 중 메모리가 부족합니다.";
    } catch (const std::exception& e) {
      outcome.error = std::string("예기치 않은 오류: ") + e.what();
    }
    return outcome;
  }

  // ---- The steps of a path, on the pool's threads -----------------------

  void load_base(std::size_t p) override {
    MergedPath& merged = paths_[p];
    // The original folder the analysis compared with: the change keys were
    // found against its files, so only they match the selections.
    if (merged.original_rel.empty()) return;
    LoadResult loaded = load_input_for_record(original_path(registry_.origin_dir, merged.original_rel),
                                              merged.original_input);
    if (loaded.ok()) {
      merged.document = base_document(std::move(loaded.document));
    } else {
      merged.original_unreadable = true;
    }
  }

  void load_copy(std::size_t p, std::size_t copy) override {
    MergeSlot& slot = slots_[paths_[p].slots[copy]];
    slot.loaded = load_input_for_record(slot.entry->path, slot.input);
  }

  void fold_copy(std::size_t p, std::size_t copy) override {
    MergedPath& merged = paths_[p];
    MergeSlot& slot = slots_[merged.slots[copy]];
    const LoadResult mod = std::move(slot.loaded);
    // A path whose original cannot be read is not merged at all.
    if (merged.original_unreadable) return;
    const FileEntry& entry = *slot.entry;
    // An unreadable copy, or one that is only null, contributes nothing;
    // one the analysis could read has changed since, and the user must
    // learn that its selected changes are missing.
    if (!mod.ok() && entry.tag != kTagUnreadable) slot.unread_since = true;
    if (!mod.ok() || mod.document.is_null()) return;
    if (!merged.document) merged.document = mod.document.is_array() ? Value::array() : Value::object();

    const std::optional<ChangeKeySet> allowed = allowed_keys_of(entry);
    auto found = global_protected_keys_.find(merged.folded);
    DiffOptions options;
    options.apply_delete = apply_deletions_;
    options.allowed_keys = allowed ? &*allowed : nullptr;
    options.protected_keys = found != global_protected_keys_.end() ? &found->second : nullptr;
    ZavrinAnalyzerEngine::deep_diff_merge(*merged.document, mod.document, options);
  }

  // The text is made here, side by side with the other paths; the document
  // is not needed once it is.
  void finish_path(std::size_t p) override {
    MergedPath& merged = paths_[p];
    if (merged.document) {
      merged.text = ZavrinAnalyzerEngine::file_text(*merged.document);
      merged.text_sha256 = sha256_hex(*merged.text);
    }
    merged.document.reset();
  }

 private:
  // The taking-part entries in registry order, and the paths in the order
  // their first taking-part entry is met. Spellings that differ only in
  // letter case are one path.
  void plan() {
    global_protected_keys_ = build_protected_keys(registry_.file_registry);
    const std::unordered_map<std::string, PathSpelling> spellings = path_spellings(registry_);
    std::unordered_map<std::string, std::size_t> index;
    for (const FileRegistry::Item& item : registry_.file_registry) {
      if (!takes_part(item.entry.checked_state)) continue;
      MergeSlot& slot = slots_.emplace_back();
      slot.entry = &item.entry;
      std::string folded = unicode::fold_case(item.entry.rel);
      auto [found, inserted] = index.emplace(folded, paths_.size());
      if (inserted) {
        MergedPath& merged = paths_.emplace_back();
        const PathSpelling& spelt = spellings.at(folded);
        merged.rel = spelt.rel;
        merged.original_rel = spelt.original_rel;
        merged.folded = std::move(folded);
        if (jobs_ > 1 && !merged.original_rel.empty()) {
          merged.weight = io::file_size_hint(
              io::path_from_utf8(original_path(registry_.origin_dir, merged.original_rel)));
        }
      }
      MergedPath& merged = paths_[found->second];
      slot.path_index = found->second;
      slot.copy = merged.slots.size();
      merged.slots.push_back(slots_.size() - 1);
      if (jobs_ > 1) merged.weight += io::file_size_hint(io::path_from_utf8(item.entry.path));
    }
    total_ = slots_.size();
  }

  // The record's inputs in the order one thread reads them: a path's
  // original before its first copy, the copies in registry order; nothing
  // of a path whose original cannot be read but the original itself.
  void record_inputs() {
    for (MergeSlot& slot : slots_) {
      MergedPath& merged = paths_[slot.path_index];
      if (slot.copy == 0 && merged.original_input)
        record_.inputs.push_back(std::move(*merged.original_input));
      if (!merged.original_unreadable && slot.input) record_.inputs.push_back(std::move(*slot.input));
    }
  }

  void merge_all() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      MergeSlot& slot = slots_[i];
      const FileEntry& entry = *slot.entry;
      events_.progress(i, total_, std::string(kMergeProgressPrefix) + entry.rel + " (" + entry.mod + ")",
                       entry.rel);
      pool_->wait_folded(slot.path_index, slot.copy);
      if (slot.unread_since) unread_copies_.push_back({entry.mod, entry.rel});
    }
  }

  void write_all(MergeOutcome& outcome) {
    events_.progress(total_, total_, std::string(kMergeSavingText), {});
    const fs::path root = io::path_from_utf8(save_folder_);
    bool root_made = false;
    std::vector<std::string> folders_written;  // "/"-separated below the root, "" for the root
    for (std::size_t p = 0; p < paths_.size(); ++p) {
      MergedPath& merged = paths_[p];
      pool_->wait_finished(p);
      if (!merged.text) {
        outcome.unread_paths.push_back(merged.rel);
        continue;
      }
      // The folder holding what a clean moved aside is not the merge's.
      if (!reserved_.empty() && first_name(merged.rel) == reserved_) {
        outcome.blocked_paths.push_back({merged.rel, reserved_, false});
        merged.text.reset();
        continue;
      }
      if (!root_made) {
        // The save folder itself is reached through any link, as chosen: its
        // real place has passed the protected-places check.
        if (std::error_code ec = io::create_folders(root)) {
          outcome.error = io::korean_path_error(root, ec);
          return;
        }
        root_made = true;
        // The old record would describe files this run is about to
        // replace; a run that fails half-way must leave none behind.
        io::remove_entry(root / io::path_from_utf8(std::string(kMergeRecordName)));
      }
      const io::BelowResult written =
          io::write_file_below(root, merged.rel, *merged.text, io::Durability::Flush);
      // The text is no longer needed; free it while the rest is written.
      merged.text.reset();
      if (written.outcome == io::BelowOutcome::Blocked) {
        outcome.blocked_paths.push_back(
            {merged.rel, written.blocker, written.blocked_by == io::Blocker::MountPoint});
        continue;
      }
      if (!written.ok()) {
        outcome.error = io::korean_write_error(written);
        return;
      }
      outcome.written_paths.push_back(merged.rel);
      outcome.written_sha256.push_back(merged.text_sha256);
      record_.written.push_back({merged.rel, std::move(merged.text_sha256)});
      const std::size_t slash = merged.rel.rfind('/');
      std::string folder = slash == std::string::npos ? std::string() : merged.rel.substr(0, slash);
      if (std::find(folders_written.begin(), folders_written.end(), folder) == folders_written.end()) {
        folders_written.push_back(std::move(folder));
      }
    }
    // A killed run may have left its temporary files where this one wrote.
    for (const std::string& folder : folders_written) {
      io::remove_stale_temp_files(folder.empty() ? root : root / io::path_from_utf8(folder));
    }
    if (root_made && std::find(folders_written.begin(), folders_written.end(), "") == folders_written.end()) {
      io::remove_stale_temp_files(root);
    }
    // A merge that wrote nothing left the folder as it was, its record too.
    if (root_made) write_record(root, outcome);
  }

  // Last, once every merged file is in place, and in one step: a record
  // always describes a finished merge.
  void write_record(const fs::path& root, MergeOutcome& outcome) {
    record_inputs();
    record_.time = utc_time_now();
    const io::BelowResult written =
        io::write_file_below(root, kMergeRecordName, merge_record_text(record_), io::Durability::Flush);
    if (!written.ok()) outcome.error = io::korean_write_error(written);
  }

  static std::string first_name(const std::string& rel) { return rel.substr(0, rel.find('/')); }

  const Registry& registry_;
  const std::string save_folder_;
  const bool apply_deletions_;
  const std::string reserved_;  // the holding folder's name, when a clean came first
  MergeRecord record_;
  RunEvents& events_;
  const std::size_t jobs_;
  PathPool* pool_ = nullptr;  // the pool of the run under way
  std::unordered_map<std::string, ChangeKeySet> global_protected_keys_;
  std::vector<MergeOutcome::UnreadCopy> unread_copies_;
  std::size_t total_ = 0;
  std::vector<MergeSlot> slots_;
  std::vector<MergedPath> paths_;
};

}  // namespace

MergeStart check_merge_start(const Workspace& workspace, const std::string& working_directory) {
  const std::string& save = workspace.folders.paths.save;
  if (save.empty()) return refused(MergeStartStatus::NoSaveFolder, std::string(kNoSaveFolderText));
  if (workspace.registry.file_registry.empty()) {
    return refused(MergeStartStatus::NoAnalysisData, std::string(kNoMergeDataText));
  }
  if (auto conflict = ProtectedPlaces(workspace, working_directory).conflict(TargetKind::SaveFolder, save)) {
    return refused(MergeStartStatus::FoldersOverlap, conflict->message());
  }

  MergeStart start;
  const fs::path save_path = io::path_from_utf8(save);
  const io::KindResult kind = io::kind_of(save_path, io::Links::Follow);
  if (!kind.ok()) {
    return refused(MergeStartStatus::SaveFolderUnusable,
                   "병합 저장 폴더를 확인할 수 없습니다: " + save + ": " + io::korean_error_text(kind.error));
  }
  if (kind.kind == io::FileKind::Missing) return start;  // created while writing; no question
  if (kind.kind != io::FileKind::Directory) {
    return refused(MergeStartStatus::SaveFolderUnusable, "병합 저장 폴더가 폴더가 아닙니다: " + save);
  }
  const io::FolderContent content = io::folder_content(save_path);
  if (!content.ok()) {
    return refused(MergeStartStatus::SaveFolderUnusable,
                   "병합 저장 폴더를 열 수 없습니다: " + save + ": " + io::korean_error_text(content.error));
  }
  start.ask_folder_question = content.has_entries;
  return start;
}

std::string folder_question_text(std::string_view save_folder) {
  std::string text =
      "[예] 폴더 완전히 삭제 후 병합\n[아니오] 기존 파일 유지 및 덮어쓰기 병합\n[취소] 병합 취소\n\n경로: ";
  text.append(save_folder);
  return text;
}

FolderAnswerResult apply_folder_answer(const std::string& save_folder, FolderAnswer answer) {
  FolderAnswerResult result;
  switch (answer) {
    case FolderAnswer::Cancel:
      result.cancelled = true;
      return result;
    case FolderAnswer::KeepFiles:
      return result;
    case FolderAnswer::CleanFirst: {
      CleanResult cleaned = clean_folder(save_folder);
      if (!cleaned.ok()) {
        result.error = std::string(kCleanErrorPrefix) + cleaned.error;
        return result;
      }
      result.held = std::move(cleaned.held);
      return result;
    }
  }
  return result;
}

MergeOutcome run_merge(Workspace& workspace, RunEvents& events, const MergeOptions& options) {
  MergeOutcome outcome;
  HeldContent* held = options.held != nullptr && options.held->active() ? options.held : nullptr;
  const std::string& save = workspace.folders.paths.save;
  if (save.empty()) {
    outcome.error = std::string(kNoSaveFolderText);
  } else if (workspace.registry.file_registry.empty()) {
    outcome.error = std::string(kNoMergeDataText);
  } else {
    MergeRecord record;
    record.version = std::string(APP_VERSION);
    record.origin = workspace.registry.origin_dir;
    record.utility = workspace.folders.paths.utility;
    record.save = save;
    record.keep_deleted = workspace.keep_deleted;
    for (const ModGroup& group : workspace.registry.tree_data) record.mods.push_back(group.mod_name);
    outcome = MergeRun(workspace.registry, save, !workspace.keep_deleted,
                       held != nullptr ? held->holding_name() : std::string(), std::move(record), events,
                       options.jobs)
                  .run();
  }
  if (held != nullptr) {
    if (outcome.ok()) {
      if (std::string left = held->discard(); !left.empty()) {
        outcome.error = std::string(kDiscardFailedPrefix) + left;
      }
    } else if (std::string failed = held->restore(); failed.empty()) {
      outcome.error += kSaveFolderRestoredNote;
    } else {
      outcome.error += std::string(kRestoreFailedPrefix) + failed;
    }
  }
  if (outcome.ok() && options.settings_save == SettingsSave::Silent) {
    outcome.settings_save = save_settings_silently(workspace);
  }
  events.finish_merge(outcome);
  return outcome;
}

namespace {

// One heading and at most kUnreadPathsShown lines, then "… 외 N개".
void append_list(std::string& text, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  text += heading;
  const std::size_t shown = std::min(lines.size(), kUnreadPathsShown);
  for (std::size_t i = 0; i < shown; ++i) text += "\n" + lines[i];
  if (lines.size() > shown) text += "\n… 외 " + std::to_string(lines.size() - shown) + "개";
}

}  // namespace

std::string blocked_path_line(const MergeOutcome::BlockedPath& blocked) {
  return blocked.rel + " (" + blocked.blocker + ": " +
         std::string(blocked.mount_point ? kMountPointWord : kLinkWord) + ")";
}

std::string unread_copy_line(const MergeOutcome::UnreadCopy& copy) {
  return copy.rel + " (" + copy.mod + ")";
}

std::vector<std::string> merge_warning_lines(const MergeOutcome& outcome) {
  std::vector<std::string> lines;
  for (const MergeOutcome::BlockedPath& blocked : outcome.blocked_paths) {
    lines.push_back(std::string(kBlockedPathsHeading.substr(2)) + " " + blocked_path_line(blocked));
  }
  for (const MergeOutcome::UnreadCopy& copy : outcome.unread_copies) {
    lines.push_back(std::string(kUnreadCopiesHeading.substr(2)) + " " + unread_copy_line(copy));
  }
  return lines;
}

std::string merge_completion_text(const MergeOutcome& outcome) {
  std::string text(kMergeDoneText);
  if (outcome.settings_save.outcome == SettingsSaveOutcome::Saved) text += kSettingsBackedUpNote;
  append_list(text, kUnreadPathsHeading, outcome.unread_paths);
  std::vector<std::string> lines;
  for (const MergeOutcome::BlockedPath& blocked : outcome.blocked_paths)
    lines.push_back(blocked_path_line(blocked));
  append_list(text, kBlockedPathsHeading, lines);
  lines.clear();
  for (const MergeOutcome::UnreadCopy& copy : outcome.unread_copies) lines.push_back(unread_copy_line(copy));
  append_list(text, kUnreadCopiesHeading, lines);
  return text;
}

}  // namespace zavrin
