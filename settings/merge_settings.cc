#include "settings/merge_settings.h"

#include <system_error>

#include "engine/engine.h"
#include "io/atomic_write.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/new_file.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

// Beyond this many earlier copies something is wrong with the folder; give
// up rather than probe names forever.
constexpr int kMaxUnreadableCopies = 10000;

bool same_file_path(const fs::path& a, const fs::path& b) {
  std::error_code ea;
  std::error_code eb;
  fs::path ca = fs::weakly_canonical(a, ea);
  fs::path cb = fs::weakly_canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return fs::absolute(a, ea).lexically_normal() == fs::absolute(b, eb).lexically_normal();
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
    result.error = original.error.text();
    return result;
  }
  std::string base = file.string() + std::string(kUnreadableSuffix);
  for (int number = 0; number <= kMaxUnreadableCopies; ++number) {
    fs::path candidate = number == 0 ? fs::path(base) : fs::path(base + "." + std::to_string(number));
    // The copy must reach the disk before the original is replaced.
    io::NewFileResult created = io::write_new_file(candidate, original.bytes, io::Durability::Sync);
    if (created.outcome == io::NewFileOutcome::NameTaken) continue;
    if (!created.ok()) {
      result.error = "cannot create " + candidate.string() + ": " + created.error.message();
      return result;
    }
    result.copy = candidate;
    return result;
  }
  result.error = "too many earlier copies beside " + file.string();
  return result;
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
  if (!io::something_exists(file)) return result;
  result.found = true;

  const auto fail = [&](std::string error) {
    result.error = std::move(error);
    result.stdout_line = std::string(kSettingsLoadFailedPrefix) + result.error;
    settings.unreadable_file = file;
    return result;
  };

  io::FileBytes read = io::read_file(file);
  if (!read.ok()) return fail(read.error.text());
  ReadResult parsed = ZavrinAnalyzerEngine::read_strict_bytes(read.bytes);
  if (!parsed.ok()) return fail(parsed.error.text());
  if (!parsed.value.is_object()) return fail("the top level of " + file.string() + " is not a JSON object");
  settings.saved_settings = std::move(parsed.value);
  return result;
}

SettingsSaveResult save_custom_settings(MergeSettings& settings, const std::vector<FileChoice>& files,
                                        bool manual, const fs::path& file) {
  SettingsSaveResult result;
  result.manual = manual;
  if (files.empty()) return result;

  merge_choices(settings.saved_settings, files);
  result.outcome = SaveOutcome::Failed;

  std::string text = ZavrinAnalyzerEngine::file_text(settings.saved_settings);

  if (settings.unreadable_file && same_file_path(*settings.unreadable_file, file)) {
    if (io::something_exists(*settings.unreadable_file)) {
      CopyResult kept = keep_unreadable_file(*settings.unreadable_file);
      if (!kept.ok()) {
        result.error = "the settings file " + settings.unreadable_file->string() +
                       " could not be read and could not be kept (" + kept.error + "); it was not replaced";
        return result;
      }
      result.unreadable_copy = kept.copy;
    }
    settings.unreadable_file.reset();
  }

  io::WriteResult written = io::atomic_write(file, text, io::Durability::Sync);
  if (!written.ok()) {
    result.error = written.error;
    return result;
  }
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
