// The merge run: builds one merged document per path from the registry of
// the last analysis (the original file, or an empty container, with the
// selected changes of every taking-part mod applied in load order) and
// writes each into the save folder under its standard relative path.
//
// The order the window and the CLI follow:
//   1. check_merge_start: no save folder, no analysis data, overlapping
//      folders, a save folder that cannot be listed;
//   2. when it says so, ask the folder question and take the answer with
//      apply_folder_answer (Yes empties the save folder first);
//   3. run_merge, on the worker: progress per taking-part entry, the
//      writing, the silent settings save, then finish_merge with the
//      outcome, whose completion text is merge_completion_text.
// The registry is only read, so the same selections can be merged again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runs/clean_folder.h"
#include "runs/registry.h"
#include "runs/run_events.h"
#include "runs/workspace.h"

namespace zavrin {

// ---- Texts the window shows (titles: kWarningTitle, kErrorTitle,
// message_title(); see settings/app_constants.h) -----------------------------
inline constexpr std::string_view kNoSaveFolderText =
    "작업을 진행하려면 [3. 병합 저장 폴더]를 반드시 지정해야 합니다.";
inline constexpr std::string_view kNoMergeDataText =
    "병합할 데이터가 없습니다. 먼저 [누적 분석 시작]을 실행해 주세요.";
// Followed by the error's text.
inline constexpr std::string_view kCleanErrorPrefix = "초기화 중 오류가 발생했습니다:\n";
inline constexpr std::string_view kMergeProgressPrefix = "병합 중: ";
inline constexpr std::string_view kMergeSavingText = "최종 파일 저장 중...";
inline constexpr std::string_view kMergeDoneStatus = "병합 저장 완료";
inline constexpr std::string_view kMergeDoneText = "선택된 항목의 정밀 병합이 완료되었습니다.";
// Only when the silent settings save after the merge succeeded.
inline constexpr std::string_view kSettingsBackedUpNote = "\n(현재 설정이 자동으로 백업되었습니다.)";
inline constexpr std::string_view kUnreadPathsHeading = "\n\n읽을 수 없어 저장하지 않은 파일:";
inline constexpr std::size_t kUnreadPathsShown = 10;
// Each followed by one line per path, "rel (blocker: 링크)" or "(… 마운트 지점)".
inline constexpr std::string_view kBlockedPathsHeading =
    "\n\n병합 저장 폴더 안의 링크나 마운트 지점을 지나야 해서 저장하지 않은 파일:";
inline constexpr std::string_view kLinkWord = "링크";
inline constexpr std::string_view kMountPointWord = "마운트 지점";
// Each followed by one line per copy, "rel (mod)".
inline constexpr std::string_view kUnreadCopiesHeading =
    "\n\n분석한 뒤 읽을 수 없게 되어 병합에 넣지 못한 모드 파일:";
// After a failed merge that followed a clean: the save folder is as before,
// or (followed by the reason) it could not be put back.
inline constexpr std::string_view kSaveFolderRestoredNote = "\n병합 저장 폴더는 병합 전 그대로입니다.";
inline constexpr std::string_view kRestoreFailedPrefix = "\n비운 병합 저장 폴더를 되돌리지 못했습니다: ";
// A complete merge whose cleaned-away content could not all be deleted;
// followed by what is left.
inline constexpr std::string_view kDiscardFailedPrefix =
    "병합한 파일은 모두 저장했지만 비우기 전의 내용을 다 지우지 못했습니다: ";
// Followed by the error's text.
inline constexpr std::string_view kMergeFailedPrefix = "병합 중 오류가 발생했습니다:\n";

// ---- Starting ----------------------------------------------------------------

enum class MergeStartStatus {
  Ready,
  NoSaveFolder,        // warning box (kWarningTitle)
  NoAnalysisData,      // warning box (kWarningTitle)
  FoldersOverlap,      // error box (kErrorTitle)
  SaveFolderUnusable,  // error box (kErrorTitle): exists but is no listable folder
};

struct MergeStart {
  MergeStartStatus status = MergeStartStatus::Ready;
  std::string message;  // the box text for a refusal
  // Ready and the save folder holds at least one entry: ask the folder
  // question (folder_question_text) before anything else happens.
  bool ask_folder_question = false;

  bool ready() const { return status == MergeStartStatus::Ready; }
};

// Checks the save folder of `workspace.folders` against the registry and
// the protected places (protected_places.h; `working_directory` empty: the
// process's current directory).
MergeStart check_merge_start(const Workspace& workspace, const std::string& working_directory = {});

// The yes/no/cancel question about a save folder that holds entries
// (title: message_title()).
std::string folder_question_text(std::string_view save_folder);

enum class FolderAnswer {
  CleanFirst,  // "예": empty the folder, then merge
  KeepFiles,   // "아니오": merge over what is there
  Cancel,      // "취소" or the box closed: no merge
};

struct FolderAnswerResult {
  bool cancelled = false;  // "취소" or the box closed
  // A failed clean: kCleanErrorPrefix + the error (error box, kErrorTitle).
  // Empty after Cancel.
  std::string error;
  // After a clean: the old content, to hand to run_merge (MergeOptions),
  // which deletes it once the merge is complete or puts it back.
  HeldContent held;

  // The merge may go on.
  bool ok() const { return !cancelled && error.empty(); }
};

FolderAnswerResult apply_folder_answer(const std::string& save_folder, FolderAnswer answer);

// ---- The run -----------------------------------------------------------------

struct MergeOptions {
  SettingsSave settings_save = SettingsSave::Silent;
  // The save folder's content that a clean moved aside (owned by the
  // caller); null or inactive when there was no clean.
  HeldContent* held = nullptr;
  // Fill MergeOutcome::written_sha256 (a report names what was written).
  bool digest_written = false;
};

// Builds the merged files from `workspace.registry` into the save folder of
// `workspace.folders`, deletions applied only when `workspace.keep_deleted`
// is false, and reports through `events`, ending with finish_merge; the
// outcome is also returned. The bases come from the original folder the
// analysis used. A path of which no document could be read at all is not
// written and is listed in the outcome.
//
// Nothing is written outside the save folder: a path whose way passes a
// link or a mount point inside it is not written and is listed. Writing
// stops at the first failure; files written before it stay, unless a clean
// came first: then the save folder gets back exactly what it held. After a
// successful run the content a clean moved aside is deleted, old temporary
// files left in the folders written into are removed, and the selections
// are saved silently unless `options` say not to; a failed save leaves the
// outcome ok and says so in `settings_save`. Call check_merge_start (and
// apply_folder_answer) first: the run itself refuses only a missing save
// folder or an empty registry.
MergeOutcome run_merge(Workspace& workspace, RunEvents& events, const MergeOptions& options = {});

// The text of the completion box of a successful run: kMergeDoneText, the
// backed-up note when the settings save succeeded, the paths that were not
// written, unreadable or blocked, and the mod copies the merge could not
// read (each list at most kUnreadPathsShown lines, then "… 외 N개").
std::string merge_completion_text(const MergeOutcome& outcome);

// One line of the lists above.
std::string blocked_path_line(const MergeOutcome::BlockedPath& blocked);
std::string unread_copy_line(const MergeOutcome::UnreadCopy& copy);

// The command line's warnings for the outcome's blocked paths and unread
// copies, one line each: the heading's words and the line.
std::vector<std::string> merge_warning_lines(const MergeOutcome& outcome);

}  // namespace zavrin
