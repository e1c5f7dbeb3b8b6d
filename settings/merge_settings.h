// The user's selections kept across runs and computers: `saved_settings`
// and the merge settings file ("merge_settings.json" in the working
// directory) that mirrors it.
//
// Shape (the file and the tree in memory are the same JSON object):
//
//   { mod name: { standard relative path: { "file_check": "ALL" | "NONE" | "PARTIAL",
//                                           "changes": { change key: true | false, ... } } } }
//
// The map only grows: a save adds or replaces (mod, path) entries and never
// removes one, so mods and files that are not analysed now keep their
// choices. Members keep the position in which they first entered the map;
// what was read keeps the file's order, new mods and paths are appended in
// the order of the entries handed to the save.
//
// Levels of the wrong shape (a list where a mod's map belongs, a number as a
// selection) never stop the program: restoring treats them as absent,
// saving replaces them with fresh maps.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"
#include "io/path_text.h"
#include "settings/app_constants.h"

namespace zavrin {

// The line printed on standard output when the settings file cannot be
// loaded: this prefix, then the error text.
inline constexpr std::string_view kSettingsLoadFailedPrefix = "설정 파일 로드 실패: ";

// The three messages of a save. The warning and the error are titled
// kWarningTitle and kErrorTitle, the confirmation message_title().
inline constexpr std::string_view kNoAnalysisDataText =
    "저장할 분석 데이터가 없습니다. 분석을 먼저 실행하세요.";
inline constexpr std::string_view kSettingsSavedText =
    "세부 변경사항 및 선택 상태가 안전하게 저장되었습니다!\n"
    "다른 PC로 이동할 때 폴더의 'merge_settings.json' 파일을 함께 복사하세요.";
// Followed by the error's text.
inline constexpr std::string_view kSettingsSaveErrorPrefix = "설정 저장 중 오류 발생:\n";

// A save that found another window or command saving and waited this long
// for it gives up with kSettingsBusyText.
inline constexpr std::chrono::milliseconds kSettingsLockPatience{5000};
inline constexpr std::string_view kSettingsBusyText =
    "다른 창이나 명령이 설정 파일을 저장하는 중이라 5초를 기다렸지만 저장하지 못했습니다. 잠시 뒤 다시 "
    "저장해 주세요.";
inline constexpr std::string_view kSettingsOutOfMemoryText = "설정을 저장할 메모리가 부족합니다.";

// The suffix of the copy kept of a settings file that could not be read:
// "merge_settings.json.unreadable", then ".unreadable.1", ".unreadable.2", ...
inline constexpr std::string_view kUnreadableSuffix = ".unreadable";

struct MergeSettings {
  // Always an object; empty until a file is loaded or a save merges into it.
  Value saved_settings = Value::object();
  // Set when loading found a file it could not read. Before the first save
  // replaces that file it is copied beside itself (see save_custom_settings);
  // cleared once the copy exists or the file has gone.
  std::optional<std::filesystem::path> unreadable_file;
};

struct SettingsLoadResult {
  bool found = false;  // a settings file existed
  std::string error;   // when it existed but could not be read: why (UTF-8, byte-order mark, JSON, top level)
  // When !ok(): the whole line to print on standard output, without the line
  // break: kSettingsLoadFailedPrefix + error.
  std::string stdout_line;

  bool ok() const { return error.empty(); }
};

// Fills `settings.saved_settings` from the file, read in strict mode (no
// byte-order mark, no comments, no trailing commas). Without a file it stays
// empty. A file that is not UTF-8, starts with a byte-order mark, is not
// JSON or whose top level is not an object leaves it empty and is
// remembered in `unreadable_file`. Nothing is printed here: callers print
// `stdout_line`.
SettingsLoadResult load_custom_settings(
    MergeSettings& settings, const std::filesystem::path& file = io::path_from_utf8(SETTINGS_JSON));

// One change record's choice, as the registry holds it. The records make
// their keys when asked, so the choice holds its own.
struct ChangeChoice {
  std::string change_key;
  bool selected = true;
};

// One file entry's choices, as the registry holds it. The views must stay
// valid for the duration of the save.
struct FileChoice {
  std::string_view mod;
  std::string_view rel;
  std::string_view checked_state;     // "ALL", "NONE", "PARTIAL" (or as restored)
  std::vector<ChangeChoice> changes;  // in the order of the change records
};

enum class SaveOutcome {
  NoAnalysisData,  // nothing to save; the file was not touched
  Saved,           // merged and written
  Failed,          // merged in memory, but the file was not written
};

struct SaveMessage {
  enum class Kind { Warning, Information, Error };
  Kind kind = Kind::Information;
  std::string title;
  std::string text;
};

struct SettingsSaveResult {
  SaveOutcome outcome = SaveOutcome::NoAnalysisData;
  std::string error;  // when Failed: the reason (also inside the error box text)
  // The copy made of an unreadable settings file before this save replaced
  // it; empty when none was made.
  std::filesystem::path unreadable_copy;
  // The save was manual: the window shows message(). Quiet saves show
  // nothing, whatever the outcome (callers may still report a failure).
  bool manual = true;

  bool ok() const { return outcome == SaveOutcome::Saved; }
  // The box a manual save shows: the warning, the confirmation or the error.
  SaveMessage message() const;
};

// Merges the registry's choices into `settings.saved_settings` and writes the
// file (written JSON layout, CR LF, atomically, synced to disk).
//
// Another window or command may save the same file: the read, merge and
// write run under an exclusive lock on the file's folder (waiting at most
// kSettingsLockPatience, then Failed with kSettingsBusyText), and what is
// written starts from the file as it is on disk at that moment: every
// (mod, path) it holds stays, those only in `saved_settings` are added, and
// the paths of `files` take the registry's choices. `saved_settings`
// becomes what was written.
//
// `files` are the registry's file entries in registry order. For each, the
// mod is added when missing (or replaced by an empty map when it is not an
// object), and its path gets a new map {"file_check": checked_state,
// "changes": {change key: selected}}, replacing whatever was stored there; a
// change key that occurs twice keeps its first position and its last
// selection. An empty `files` saves nothing (NoAnalysisData).
//
// When the file on disk cannot be read (as at the start, or since), it is
// first copied, beside `file`, to the first free name of that path +
// ".unreadable", ".unreadable.1", ...; an existing name (a dangling link
// included) is never overwritten. If that copy cannot be made the save is
// skipped and reported as Failed, and the copy is tried again at the next
// save. The merge in memory happens in any case.
//
// `manual` only decides whether the window shows the result's message();
// the work done is the same.
SettingsSaveResult save_custom_settings(
    MergeSettings& settings, const std::vector<FileChoice>& files, bool manual = true,
    const std::filesystem::path& file = io::path_from_utf8(SETTINGS_JSON));

// The saved choices of one (mod, path) pair, for restoring them in a new
// analysis. Empty (nothing saved) when the mod or the path is absent or its
// level has the wrong shape.
class SavedFile {
 public:
  SavedFile() = default;

  bool exists() const { return entry_ != nullptr; }
  // The saved selection of `change_key`; nullopt when absent, when
  // "changes" is not an object, or when the saved value is not a boolean.
  std::optional<bool> selection(std::string_view change_key) const;
  // A change record's restored selection: saved, or selected when absent.
  bool restored_selection(std::string_view change_key) const { return selection(change_key).value_or(true); }
  // The saved "file_check" when it is a string (taken as stored, also when
  // it is none of the three states); nullopt otherwise.
  std::optional<std::string_view> file_check() const;
  // The restored state of a file without change records: the saved
  // "file_check", or "ALL" when none is usable.
  std::string restored_file_state() const;

 private:
  friend SavedFile find_saved_file(const Value&, std::string_view, std::string_view);
  const Object* entry_ = nullptr;
};

// Looks up saved_settings[mod][rel]. Reading only: safe to call from the
// analysis worker while nothing saves. The result points into
// `saved_settings` and is valid until the next save changes it.
SavedFile find_saved_file(const Value& saved_settings, std::string_view mod, std::string_view rel);

}  // namespace zavrin
