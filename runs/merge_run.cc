#include "runs/merge_run.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/sha256.h"
#include "io/create_folders.h"
#include "io/file_status.h"
#include "io/folder_listing.h"
#include "io/korean_error.h"
#include "io/path_text.h"
#include "io/temp_files.h"
#include "io/write_below.h"
#include "runs/base_document.h"
#include "runs/clean_folder.h"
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
  std::string rel;
  // Set once a base exists: at once from a readable original, else from the
  // first taking-part copy that reads (its container kind). Still empty at
  // the end: nothing of the path could be read, so it is not written.
  std::optional<Value> document;
  bool original_unreadable = false;
};

// For every path: the DELETE change keys left unselected in any mod's entry,
// taking part or not. No mod deletes such a member or item from that path.
std::unordered_map<std::string, ChangeKeySet> build_protected_keys(const FileRegistry& file_registry) {
  std::unordered_map<std::string, ChangeKeySet> protected_keys;
  for (const FileRegistry::Item& item : file_registry) {
    ChangeKeySet& keys = protected_keys[item.entry.rel];
    for (const ChangeRecord& change : item.entry.changes) {
      if (change.type == kChangeDelete && !change.selected) keys.insert(change.change_key);
    }
  }
  return protected_keys;
}

// The changes an entry may apply: all of them for a whole file taken as it
// is (no change records, state ALL), otherwise exactly the selected keys.
std::optional<ChangeKeySet> allowed_keys_of(const FileEntry& entry) {
  if (entry.changes.empty() && entry.checked_state == kStateAll) return std::nullopt;
  ChangeKeySet keys;
  for (const ChangeRecord& change : entry.changes) {
    if (change.selected) keys.insert(change.change_key);
  }
  return keys;
}

class MergeRun {
 public:
  MergeRun(const Registry& registry, std::string save_folder, bool apply_deletions, std::string reserved,
           bool digest_written, RunEvents& events)
      : registry_(registry),
        save_folder_(std::move(save_folder)),
        apply_deletions_(apply_deletions),
        reserved_(std::move(reserved)),
        digest_written_(digest_written),
        events_(events) {}

  MergeOutcome run() {
    MergeOutcome outcome;
    try {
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

 private:
  void merge_all() {
    std::vector<const FileEntry*> checked_info;
    for (const FileRegistry::Item& item : registry_.file_registry) {
      if (takes_part(item.entry.checked_state)) checked_info.push_back(&item.entry);
    }
    total_ = checked_info.size();
    const auto global_protected_keys = build_protected_keys(registry_.file_registry);

    for (std::size_t i = 0; i < checked_info.size(); ++i) {
      const FileEntry& entry = *checked_info[i];
      events_.progress(i, total_, std::string(kMergeProgressPrefix) + entry.rel + " (" + entry.mod + ")",
                       entry.rel);
      MergedPath& merged = path_for(entry.rel);
      if (merged.original_unreadable) continue;

      LoadResult mod = ZavrinAnalyzerEngine::safe_load_json(entry.path);
      // An unreadable copy, or one that is only null, contributes nothing;
      // one the analysis could read has changed since, and the user must
      // learn that its selected changes are missing.
      if (!mod.ok() && entry.tag != kTagUnreadable) unread_copies_.push_back({entry.mod, entry.rel});
      if (!mod.ok() || mod.document.is_null()) continue;
      if (!merged.document) merged.document = mod.document.is_array() ? Value::array() : Value::object();

      const std::optional<ChangeKeySet> allowed = allowed_keys_of(entry);
      auto found = global_protected_keys.find(entry.rel);
      DiffOptions options;
      options.apply_delete = apply_deletions_;
      options.allowed_keys = allowed ? &*allowed : nullptr;
      options.protected_keys = found != global_protected_keys.end() ? &found->second : nullptr;
      ZavrinAnalyzerEngine::deep_diff_merge(*merged.document, mod.document, options);
    }
  }

  MergedPath& path_for(const std::string& rel) {
    auto [slot, inserted] = index_.emplace(rel, paths_.size());
    if (!inserted) return paths_[slot->second];
    MergedPath& merged = paths_.emplace_back();
    merged.rel = rel;
    // The original folder the analysis compared with: the change keys were
    // found against its files, so only they match the selections.
    if (!original_missing(registry_.origin_dir, rel)) {
      LoadResult loaded = ZavrinAnalyzerEngine::safe_load_json(original_path(registry_.origin_dir, rel));
      if (loaded.ok()) {
        merged.document = base_document(std::move(loaded.document));
      } else {
        merged.original_unreadable = true;
      }
    }
    return merged;
  }

  void write_all(MergeOutcome& outcome) {
    events_.progress(total_, total_, std::string(kMergeSavingText), {});
    const fs::path root = io::path_from_utf8(save_folder_);
    bool root_made = false;
    std::vector<std::string> folders_written;  // "/"-separated below the root, "" for the root
    for (MergedPath& merged : paths_) {
      if (!merged.document) {
        outcome.unread_paths.push_back(merged.rel);
        continue;
      }
      // The folder holding what a clean moved aside is not the merge's.
      if (!reserved_.empty() && first_name(merged.rel) == reserved_) {
        outcome.blocked_paths.push_back({merged.rel, reserved_, false});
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
      }
      const std::string text = ZavrinAnalyzerEngine::file_text(*merged.document);
      const io::BelowResult written = io::write_file_below(root, merged.rel, text, io::Durability::Flush);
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
      if (digest_written_) outcome.written_sha256.push_back(sha256_hex(text));
      const std::size_t slash = merged.rel.rfind('/');
      std::string folder = slash == std::string::npos ? std::string() : merged.rel.substr(0, slash);
      if (std::find(folders_written.begin(), folders_written.end(), folder) == folders_written.end()) {
        folders_written.push_back(std::move(folder));
      }
      // The document is no longer needed; free it while the rest is written.
      merged.document.reset();
    }
    // A killed run may have left its temporary files where this one wrote.
    for (const std::string& folder : folders_written) {
      io::remove_stale_temp_files(folder.empty() ? root : root / io::path_from_utf8(folder));
    }
    if (root_made && std::find(folders_written.begin(), folders_written.end(), "") == folders_written.end()) {
      io::remove_stale_temp_files(root);
    }
  }

  static std::string first_name(const std::string& rel) { return rel.substr(0, rel.find('/')); }

  const Registry& registry_;
  const std::string save_folder_;
  const bool apply_deletions_;
  const std::string reserved_;  // the holding folder's name, when a clean came first
  const bool digest_written_;
  RunEvents& events_;
  std::vector<MergeOutcome::UnreadCopy> unread_copies_;
  std::size_t total_ = 0;
  std::vector<MergedPath> paths_;
  std::unordered_map<std::string, std::size_t> index_;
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
    outcome = MergeRun(workspace.registry, save, !workspace.keep_deleted,
                       held != nullptr ? held->holding_name() : std::string(), options.digest_written, events)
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
