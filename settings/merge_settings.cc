#include "settings/merge_settings.h"

#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "engine/engine.h"
#include "io/atomic_write.h"
#include "io/file_lock.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/korean_error.h"
#include "io/new_file.h"
#include "io/path_text.h"
#include "io/temp_files.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

// Beyond this many earlier copies something is wrong with the folder; give
// up rather than probe names forever.
constexpr int kMaxUnreadableCopies = 10000;

// The folder a file lies in, "." for a bare name.
fs::path folder_of(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(u8".") : folder;
}

struct CopyResult {
  fs::path copy;
  std::string error;

  bool ok() const { return error.empty(); }
};

// Keeps the unreadable settings file under the first free name
// file.unreadable, file.unreadable.1, file.unreadable.2, ...
CopyResult keep_unreadable_file(const fs::path& file) {
  CopyResult result;
  io::FileBytes original = io::read_file(file);
  if (!original.ok()) {
    result.error = io::korean_file_error(original.error);
    return result;
  }
  std::string base = io::utf8_of(file) + std::string(kUnreadableSuffix);
  for (int number = 0; number <= kMaxUnreadableCopies; ++number) {
    fs::path candidate = io::path_from_utf8(number == 0 ? base : base + "." + std::to_string(number));
    // The copy must reach the disk before the original is replaced.
    io::NewFileResult created = io::write_new_file(candidate, original.bytes, io::Durability::Sync);
    if (created.outcome == io::NewFileOutcome::NameTaken) continue;
    if (!created.ok()) {
      result.error = io::korean_path_error(candidate, created.error);
      return result;
    }
    result.copy = candidate;
    return result;
  }
  result.error =
      "보관해 둔 이전 사본이 너무 많습니다: " + io::utf8_of(file) + std::string(kUnreadableSuffix) + ".*";
  return result;
}

Object& object_member(Object& parent, std::string_view key);

// The settings file as it is on disk now.
struct OnDisk {
  bool found = false;
  Value settings;     // the object, when found and readable
  std::string error;  // found but unreadable: why
};

OnDisk read_on_disk(const fs::path& file) {
  OnDisk on_disk;
  if (!io::something_exists(file)) return on_disk;
  on_disk.found = true;
  io::FileBytes read = io::read_file(file);
  if (!read.ok()) {
    on_disk.error = io::korean_file_error(read.error);
    return on_disk;
  }
  ReadResult parsed = ZavrinAnalyzerEngine::read_strict_bytes(read.bytes);
  if (!parsed.ok()) {
    on_disk.error = parsed.error.korean_text();
  } else if (!parsed.value.is_object()) {
    on_disk.error = "최상위 값이 JSON 객체가 아닙니다: " + io::utf8_of(file);
  } else {
    on_disk.settings = std::move(parsed.value);
  }
  return on_disk;
}

// What a save writes: the file as it is on disk now (another window or
// command may have saved since this one loaded it), with every (mod, path)
// that only this program knows added, and the registry's choices, already
// merged into `ours`, replacing what either held for their paths.
Value combined_settings(Value on_disk, const Value& ours, const std::vector<FileChoice>& files) {
  if (!on_disk.is_object()) on_disk = Value::object();
  if (!ours.is_object()) return on_disk;
  std::set<std::pair<std::string_view, std::string_view>> chosen;
  for (const FileChoice& file : files) chosen.emplace(file.mod, file.rel);
  Object& mods = on_disk.as_object();
  for (const auto& [mod, our_files] : ours.as_object()) {
    Value* theirs = mods.find(mod);
    if (theirs == nullptr || !our_files.is_object()) {
      if (theirs == nullptr) mods.set(mod, our_files.clone());
      continue;
    }
    for (const auto& [rel, entry] : our_files.as_object()) {
      const bool ours_now = chosen.count({mod, rel}) != 0;
      if (!ours_now && theirs->is_object() && theirs->as_object().find(rel) != nullptr) continue;
      object_member(mods, mod).set(rel, entry.clone());
    }
  }
  return on_disk;
}

// saved_settings[key] as an object: added when missing, replaced by an
// empty one (in place) when it holds something else.
Object& object_member(Object& parent, std::string_view key) {
  Value* member = parent.find(key);
  if (member == nullptr) {
    parent.set(std::string(key), Value::object());
    member = parent.find(key);
  } else if (!member->is_object()) {
    parent.set(key, Value::object());
    member = parent.find(key);
  }
  return member->as_object();
}

void merge_choices(Value& saved_settings, const std::vector<FileChoice>& files) {
  if (!saved_settings.is_object()) saved_settings = Value::object();
  Object& mods = saved_settings.as_object();
  for (const FileChoice& file : files) {
    Object& mod_files = object_member(mods, file.mod);
    // A repeated change key keeps its first position and its last selection.
    Object changes;
    for (const ChangeChoice& change : file.changes) {
      changes.set(std::string(change.change_key), Value::boolean(change.selected));
    }
    Object entry;
    entry.set("file_check", Value::string(std::string(file.checked_state)));
    entry.set("changes", Value::object(std::move(changes)));
    // A re-analysed path gets a fresh map, so keys that no longer occur go.
    mod_files.set(std::string(file.rel), Value::object(std::move(entry)));
  }
}

}  // namespace

SettingsLoadResult load_custom_settings(MergeSettings& settings, const fs::path& file) {
  SettingsLoadResult result;
  settings.saved_settings = Value::object();
  settings.unreadable_file.reset();
  OnDisk on_disk = read_on_disk(file);
  result.found = on_disk.found;
  if (!on_disk.error.empty()) {
    result.error = std::move(on_disk.error);
    result.stdout_line = std::string(kSettingsLoadFailedPrefix) + result.error;
    settings.unreadable_file = file;
    return result;
  }
  if (on_disk.found) settings.saved_settings = std::move(on_disk.settings);
  return result;
}

SettingsSaveResult save_custom_settings(MergeSettings& settings, const std::vector<FileChoice>& files,
                                        bool manual, const fs::path& file) {
  SettingsSaveResult result;
  result.manual = manual;
  if (files.empty()) return result;

  merge_choices(settings.saved_settings, files);
  result.outcome = SaveOutcome::Failed;
  // One writer at a time: the lock is on the folder the file is written
  // into (through its links), which stays in place while the file is
  // replaced. A chain of links that loops makes the write itself fail.
  std::string link_error;
  const fs::path written_to = io::resolve_write_target(file, link_error);
  const fs::path folder = folder_of(written_to.empty() ? file : written_to);
  try {
    io::LockResult lock = io::lock_folder(folder, kSettingsLockPatience);
    if (lock.busy) {
      result.error = std::string(kSettingsBusyText) + " (" + file.string() + ")";
      return result;
    }
    // A folder that cannot be locked (missing, say) is left to the write,
    // which then fails with the reason.

    OnDisk on_disk = read_on_disk(file);
    if (!on_disk.error.empty()) {
      // Never replace a file that cannot be read without a copy of it.
      CopyResult kept = keep_unreadable_file(file);
      if (!kept.ok()) {
        result.error =
            "읽을 수 없던 설정 파일의 사본을 만들 수 없어 그 파일을 바꾸지 않았습니다: " + kept.error;
        if (!settings.unreadable_file) settings.unreadable_file = file;
        return result;
      }
      result.unreadable_copy = kept.copy;
    }
    settings.unreadable_file.reset();
    // With nothing on disk to keep, the combination is `saved_settings`
    // itself (an object since merge_choices), member for member: copying
    // every saved choice into a new tree only to drop the old one is skipped.
    const bool nothing_on_disk = !on_disk.settings.is_object() || on_disk.settings.as_object().size() == 0;
    if (!nothing_on_disk)
      settings.saved_settings =
          combined_settings(std::move(on_disk.settings), settings.saved_settings, files);

    io::WriteResult written = io::atomic_write(file, ZavrinAnalyzerEngine::file_text(settings.saved_settings),
                                               io::Durability::Sync);
    if (!written.ok()) {
      result.error = io::korean_write_error(written);
      return result;
    }
  } catch (const std::bad_alloc&) {
    result.error = std::string(kSettingsOutOfMemoryText);
    return result;
  }
  // A killed run may have left its temporary file beside this one.
  io::remove_stale_temp_files(folder);
  result.outcome = SaveOutcome::Saved;
  return result;
}

SaveMessage SettingsSaveResult::message() const {
  switch (outcome) {
    case SaveOutcome::NoAnalysisData:
      return SaveMessage{SaveMessage::Kind::Warning, std::string(kWarningTitle),
                         std::string(kNoAnalysisDataText)};
    case SaveOutcome::Saved:
      return SaveMessage{SaveMessage::Kind::Information, message_title(), std::string(kSettingsSavedText)};
    case SaveOutcome::Failed:
      break;
  }
  return SaveMessage{SaveMessage::Kind::Error, std::string(kErrorTitle),
                     std::string(kSettingsSaveErrorPrefix) + error};
}

SavedFile find_saved_file(const Value& saved_settings, std::string_view mod, std::string_view rel) {
  SavedFile saved;
  if (!saved_settings.is_object()) return saved;
  const Value* mod_files = saved_settings.as_object().find(mod);
  if (mod_files == nullptr || !mod_files->is_object()) return saved;
  const Value* entry = mod_files->as_object().find(rel);
  if (entry == nullptr || !entry->is_object()) return saved;
  saved.entry_ = &entry->as_object();
  return saved;
}

std::optional<bool> SavedFile::selection(std::string_view change_key) const {
  if (entry_ == nullptr) return std::nullopt;
  const Value* changes = entry_->find("changes");
  if (changes == nullptr || !changes->is_object()) return std::nullopt;
  const Value* selected = changes->as_object().find(change_key);
  if (selected == nullptr || !selected->is_bool()) return std::nullopt;
  return selected->as_bool();
}

std::optional<std::string_view> SavedFile::file_check() const {
  if (entry_ == nullptr) return std::nullopt;
  const Value* state = entry_->find("file_check");
  if (state == nullptr || !state->is_string()) return std::nullopt;
  return state->as_string();
}

std::string SavedFile::restored_file_state() const {
  const std::optional<std::string_view> state = file_check();
  return state ? std::string(*state) : std::string("ALL");
}

}  // namespace zavrin
