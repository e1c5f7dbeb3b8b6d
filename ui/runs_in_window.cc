// The analysis and merge runs as the window starts and finishes them: the
// start checks and questions on the UI thread, the run on one worker, the
// completion boxes when the worker's last hand-over arrives.
#include <memory>
#include <utility>

#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "settings/app_constants.h"
#include "settings/merge_settings.h"
#include "ui/app.h"
#include "ui/conflict_windows.h"
#include "ui/window_events.h"

namespace zavrin::ui {

namespace {

FolderAnswer folder_answer(tk::Answer answer) {
  switch (answer) {
    case tk::Answer::Yes:
      return FolderAnswer::CleanFirst;
    case tk::Answer::No:
      return FolderAnswer::KeepFiles;
    case tk::Answer::Cancel:
      break;
  }
  return FolderAnswer::Cancel;
}

}  // namespace

void App::start_analyze_thread() {
  switch (check_analysis_start(workspace_.folders)) {
    case AnalysisStart::NoUtilityFolder:
      dialogs_.show_warning(kWarningTitle, kUtilityFolderRequiredText);
      return;
    case AnalysisStart::NoOriginFolder:
      switch (dialogs_.ask_yes_no_cancel(kOriginQuestionTitle, kOriginQuestionText, tk::Answer::Yes)) {
        case tk::Answer::Cancel:
          return;
        case tk::Answer::No:
          pick_dir("origin");
          if (workspace_.folders.paths.origin.empty()) return;
          break;
        case tk::Answer::Yes:
          break;  // the top-most carrier of each path stands in for its original
      }
      break;
    case AnalysisStart::Ready:
      break;
  }
  start_worker([](Workspace& workspace, RunEvents& events) {
    AnalysisOptions options;
    options.last_merge = LastMergeCheck::Look;
    run_analysis(workspace, events, options);
  });
}

void App::finish_analysis(const AnalysisOutcome& outcome) {
  set_ui_lock(false);
  fit_name_column();
  if (!outcome.ok()) {
    update_ui_progress(0, 100, kAnalysisFailedStatus);
    update_check_status();
    dialogs_.show_error(kErrorTitle, outcome.error);
    return;
  }
  update_ui_progress(100, 100, kAnalysisDoneStatus);
  update_check_status();
  focus_first_row();
  // The worker saved the selections silently; a failure is told after the
  // completion.
  dialogs_.show_info(message_title(), analysis_completion_text(outcome));
  tell_settings_save_failure(outcome.settings_save);
}

void App::start_merge_thread() {
  const MergeStart start = check_merge_start(workspace_);
  switch (start.status) {
    case MergeStartStatus::Ready:
      break;
    case MergeStartStatus::NoSaveFolder:
    case MergeStartStatus::NoAnalysisData:
      dialogs_.show_warning(kWarningTitle, start.message);
      return;
    case MergeStartStatus::FoldersOverlap:
    case MergeStartStatus::SaveFolderUnusable:
      dialogs_.show_error(kErrorTitle, start.message);
      return;
  }
  // What "예" moved aside; the run deletes it once the merge is complete, or
  // puts it back.
  auto held = std::make_shared<HeldContent>();
  if (start.ask_folder_question) {
    const std::string& save = workspace_.folders.paths.save;
    // "예" empties the folder completely: one Enter must not do that.
    const tk::Answer answer =
        dialogs_.ask_yes_no_cancel(message_title(), folder_question_text(save), tk::Answer::Cancel);
    FolderAnswerResult result = apply_folder_answer(save, folder_answer(answer));
    if (!result.error.empty()) dialogs_.show_error(kErrorTitle, result.error);
    if (!result.ok()) return;
    *held = std::move(result.held);
  }
  // The check box is locked with the other controls as the worker starts,
  // so this is the choice for the whole run.
  workspace_.keep_deleted = tk_.get_var(kKeepDeletedVar) != "0";
  start_worker([held](Workspace& workspace, RunEvents& events) {
    MergeOptions options;
    options.held = held.get();
    run_merge(workspace, events, options);
  });
}

void App::finish_merge(const MergeOutcome& outcome) {
  set_ui_lock(false);
  if (!outcome.ok()) {
    tk_.call({widgets_.lbl_status, "configure", "-text", kMergeFailedStatus});
    dialogs_.show_error(kErrorTitle, outcome.error);
    return;
  }
  tk_.call({widgets_.lbl_status, "configure", "-text", kMergeDoneStatus});
  dialogs_.show_info(message_title(), merge_completion_text(outcome) + "\n\n" +
                                          std::string(kFilesWrittenPrefix) +
                                          std::to_string(outcome.written_paths.size()) +
                                          std::string(kFilesWrittenInfix) + workspace_.folders.paths.save);
  tell_settings_save_failure(outcome.settings_save);
}

void App::start_worker(RunOnWorker run) {
  close_popup_if_open();
  // Their rows point into the registry a run may rebuild.
  conflict_windows_->close_all();
  set_ui_lock(true);
  join_worker();  // the previous run's thread, done but for its last steps
  run_events_ = std::make_unique<WindowRunEvents>(*this);
  worker_running_ = true;
  worker_ = std::thread([this, run] {
    run(workspace_, *run_events_);
    worker_running_ = false;
  });
}

void App::join_worker() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace zavrin::ui
