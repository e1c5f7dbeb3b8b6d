// The cumulative analysis: every JSON file of every enabled mod, in load
// order, compared with what the original data and all the mods before it
// have made of that file.
//
// For each path the run keeps a cumulative base: the original document (or,
// without an original, the first carrier's copy) with the additions and
// changes of every mod analysed so far folded in. Deletions are never folded
// in, so a member one mod deleted is still there for the mods after it: a
// later mod that also lacks it reports the deletion again. Each mod's change
// records therefore say what this mod does differently from everything
// loaded before it.
//
// The run is UI-independent and synchronous: it runs on the calling thread
// (the window calls it on its worker thread) and reports every hand-over
// through RunEvents, in the order given in run_events.h, always from that
// thread. Inside it the paths are compared side by side on a pool of
// threads (path_pool.h); what it hands over and what it leaves in the
// registry do not depend on how many.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runs/run_events.h"
#include "runs/workspace.h"

namespace zavrin {

// ---- The start, on the window's side ---------------------------------------

enum class AnalysisStart {
  Ready,            // utility and original folder set
  NoUtilityFolder,  // warn (kWarningTitle, kUtilityFolderRequiredText) and stop
  NoOriginFolder,   // ask kOriginQuestionTitle / kOriginQuestionText (yes/no/cancel):
                    // Yes runs without an original, No lets the user choose one
                    // (then the run starts only if one was chosen), Cancel stops
};

AnalysisStart check_analysis_start(const FolderSettings& folders);

inline constexpr std::string_view kUtilityFolderRequiredText =
    "작업을 진행하려면 [2. 모드 유틸리티 폴더]를 반드시 지정해야 합니다.";
inline constexpr std::string_view kOriginQuestionTitle = "원본 폴더 미지정";
inline constexpr std::string_view kOriginQuestionText =
    "원본 Data 폴더가 선택되지 않았습니다.\n\n"
    "[예] 가장 상단에 위치한 모드를 임시 원본으로 대체하여 분석합니다.\n"
    "[아니오] 원본 폴더를 직접 선택합니다.\n"
    "[취소] 분석을 취소합니다.";

// ---- Texts of the run and its completion -----------------------------------

inline constexpr std::string_view kAnalysingPrefix = "분석 중: ";  // + rel
inline constexpr std::string_view kAnalysisDoneStatus = "분석 완료";
inline constexpr std::string_view kAnalysisDoneText =
    "누적 분석이 완료되었습니다.\n기존에 저장된 세팅값이 자동으로 적용되었습니다.";
// Followed by one line per enabled mod whose name cannot be a folder
// directly inside the mods folder (".." or a path), each in quotes.
inline constexpr std::string_view kUnsafeModNamesHeading =
    "\n\n폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드:";

// Followed by one line per path met under more than one spelling, with its
// spellings in the order met, the original's first.
inline constexpr std::string_view kPathSpellingsHeading = "\n\n대소문자만 다르게 쓰여 한 파일로 다룬 경로:";

// The completion box of a successful analysis: kAnalysisDoneText, the mods
// passed over for their names, the paths met under several spellings and,
// when the save folder's last merge is stale, one line saying how much
// changed since.
std::string analysis_completion_text(const AnalysisOutcome& outcome);

// The spellings of one path as the box lists them ("Items.json, items.json"),
// and the command line's one-line warning for them.
std::string path_spellings_text(const std::vector<std::string>& spellings);
std::string path_spellings_line(const std::vector<std::string>& spellings);

// The command line's warning for one such mod: the heading's words and the
// name, in one line.
std::string unsafe_mod_name_line(const std::string& name);

// A mod name as the messages show it: in quotes, control characters as
// "\xNN".
std::string shown_mod_name(const std::string& name);

// ---- The run ---------------------------------------------------------------

// Whether the run also compares the save folder's last merge with the disk
// (AnalysisOutcome::last_merge), as the window does for its completion box.
enum class LastMergeCheck { Skip, Look };

struct AnalysisOptions {
  SettingsSave settings_save = SettingsSave::Silent;
  // Threads that compare paths: 0 for one per core; 1 compares everything
  // on the calling thread, one file after the other.
  std::size_t jobs = 0;
  LastMergeCheck last_merge = LastMergeCheck::Skip;
};

// Runs one analysis over `workspace` and returns its outcome, which is also
// the argument of the last hand-over, events.finish_analysis.
//
// An empty original folder means the caller has settled on analysing
// without one (the "Yes" answer): the first mod that carries a path stands
// in for its original. Without a utility folder the run refuses before it
// touches anything (the outcome's error is kUtilityFolderRequiredText).
//
// Otherwise the run empties the registry and rebuilds it; the registry
// records the original folder and the mods folder it used. On success the
// selections are saved silently unless `options` say not to; a failed save
// leaves the outcome ok and says so in `settings_save`. A run that fails
// (the mod list cannot be read, or anything else goes wrong) hands over
// clear_tree and update_check_status, leaves the registry empty, saves
// nothing, and reports what went wrong in the outcome's error.
//
// `workspace.folders` and `workspace.settings` are only read until the save;
// the registry is changed under its lock.
AnalysisOutcome run_analysis(Workspace& workspace, RunEvents& events, const AnalysisOptions& options = {});

}  // namespace zavrin
