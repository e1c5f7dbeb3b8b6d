// The main window `App`: its state, its widgets and every handler the
// widgets call. One instance exists; it lives in the interpreter it is given.
//
// One class, defined in one file per part of the window (each section below
// names its file):
//   main_window.cc           construction, the widgets, lock, progress, popup
//   folders_and_settings.cc  the folder rows' buttons and the settings saves
//   runs_in_window.cc        starting and finishing the analysis and the merge
//   tree.cc                  the mod and file tree, its search and counter
// The change detail window (detail_window.h) and the receiver of a run's
// hand-overs (window_events.h) are classes of their own that call in here.
//
// Threads: everything here runs on the UI thread, except the worker of a
// run, which only calls run_analysis / run_merge and hands every widget
// operation back through the hand-over queue (window_events.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runs/run_events.h"
#include "runs/workspace.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/handover.h"
#include "ui/tk/interp.h"

namespace zavrin::ui {

class DetailWindow;

inline constexpr std::string_view MAIN_GEOMETRY = "1200x950";
inline constexpr std::string_view ICON_ICO = "ZavrinJSONAnalyzer.ico";
inline constexpr std::string_view ICON_PNG = "ZavrinJSONAnalyzer.png";
inline constexpr std::string_view ICON_LOAD_ERROR_PREFIX = "Icon load error: ";
inline constexpr std::string_view IDLE_STATUS = "대기 중...";
inline constexpr std::string_view NOT_SET_TEXT = "미지정";
inline constexpr std::string_view SET_COLOUR = "#388e3c";
inline constexpr std::string_view NOT_SET_COLOUR = "#d32f2f";
inline constexpr std::string_view COUNTER_PREFIX = "적용 대상 파일: ";
inline constexpr std::string_view ANALYSIS_FAILED_STATUS = "분석 실패";
inline constexpr std::string_view MERGE_FAILED_STATUS = "병합 실패";

// "Zavrin JSON Analyzer (v1.0 made by Quorvel)".
std::string window_title();
// "Zavrin JSON Analyzer v1.0 · made by Quorvel".
std::string footer_text();

// Tk path names of the widgets that other code (and the tests) reach.
struct Widgets {
  std::string lbl_footer;
  // btn_paths: the folder rows' buttons by key ("origin", "utility", "save";
  // "origin_clear" for the origin row's remove button).
  std::vector<std::pair<std::string, std::string>> btn_paths;
  // lbls: the labels that show the folders, by key ("origin", "utility", "save").
  std::map<std::string, std::string> lbls;
  std::string btn_analyze, btn_merge, btn_save_settings;
  std::string cb_keep_del;  // the check box "keep items that mods deleted"
  std::string btn_select_all, btn_deselect_all;
  std::string search_entry;
  std::string lbl_check_status;  // the counter of files taking part
  std::string prog;              // the progress bar
  std::string lbl_status;        // the status line under it
  std::string tree;

  const std::string& path_button(std::string_view key) const;
};

// Tcl variable names of the two toolkit variables.
inline constexpr const char* KEEP_DELETED_VAR = "::zavrin_keep_deleted";
inline constexpr const char* SEARCH_VAR = "::zavrin_search";

class App {
 public:
  // Builds the window in `interp`'s main window ".": title, geometry, icon,
  // fonts, then the folders and saved selections of the working directory,
  // then the widgets.
  App(tk::Interp& interp, tk::Dialogs& dialogs);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- Main-window services (main_window.cc) ---------------------------------
  std::string get_resource_path(std::string_view relative_path) const;
  void set_ui_lock(bool is_locked);
  void update_ui_progress(std::size_t val, std::size_t max_val, std::string_view text);
  // The progress a run hands over for every file: the bar and the status
  // line as update_ui_progress sets them, drawn when the hand-over yields
  // to the event loop rather than at once. Drawing at once would redraw the
  // whole tree for every file (its rows were just inserted), some
  // milliseconds each; this way a slice of hand-overs costs one redraw.
  void show_run_progress(std::size_t val, std::size_t max_val, std::string_view text);
  void close_popup_if_open();
  // Gives a window of our own (the change detail window, a diff viewer) the
  // main window's icon. Errors are ignored: the windows work without it.
  void set_window_icon(const std::string& window);

  // ---- Folders and settings (folders_and_settings.cc) ------------------------
  void pick_dir(const std::string& key);
  void clear_origin_dir();
  // The "💾 설정 내역 저장" button: a save with its three messages.
  void save_settings_manually();
  // A quiet save; a failure shows the error box of a manual save.
  void save_settings_quietly();

  // ---- Runs (runs_in_window.cc) ----------------------------------------------
  void start_analyze_thread();
  void finish_analysis(const AnalysisOutcome& outcome);
  void start_merge_thread();
  void finish_merge(const MergeOutcome& outcome);
  // True while a worker thread has not returned yet.
  bool worker_running() const { return worker_running_.load(); }

  // ---- The tree (tree.cc) ----------------------------------------------------
  void update_check_status();
  void update_mod_ui(const std::string& m_node);
  void update_single_file_ui(const std::string& f_id);
  void select_all_files();
  void deselect_all_files();
  void on_search();
  void on_tree_click(int x, int y);
  // Opens the change detail window for the file row at y.
  void on_double_click(int y);

  // ---- Access ----------------------------------------------------------------
  tk::Interp& tk() { return tk_; }
  tk::Dialogs& dialogs() { return dialogs_; }
  tk::HandoverQueue& handover() { return handover_; }
  Workspace& workspace() { return workspace_; }
  const Widgets& widgets() const { return widgets_; }
  bool is_processing() const { return is_processing_; }
  DetailWindow* detail_popup() { return detail_popup_.get(); }
  // Whether `wm iconphoto` got an icon (the shipped PNG was found).
  const std::string& icon_image() const { return icon_image_; }

 private:
  // main_window.cc: one function per region of the window, top down.
  void set_icon();
  void set_fonts();
  void setup_ui();
  void setup_folder_section();
  void setup_folder_rows(const std::string& p_frame);
  void setup_controls();
  void setup_progress_and_tree();
  std::string bind_command(tk::Callback callback) { return tk_.command(std::move(callback)); }

  // folders_and_settings.cc
  void show_path_label(const std::string& key);
  void save_paths_file();
  void tell_settings_save_failure(const SettingsSaveReport& report);

  // runs_in_window.cc
  using RunOnWorker = std::function<void(Workspace& workspace, RunEvents& events)>;
  // Closes the change detail window, locks the controls and runs `run` on
  // a new worker thread.
  void start_worker(RunOnWorker run);
  void join_worker();

  // tree.cc
  void apply_mod_toggle(const std::string& m_node);
  void apply_file_toggle(const std::string& f_id);
  void set_all_shown(std::string_view state, bool selected);
  // Writes a file-level choice into the entry of the row f_id: its state
  // and every change's selection. Null when the row has no entry.
  FileEntry* set_file_choice(const std::string& f_id, std::string_view state, bool selected);

  tk::Interp& tk_;
  tk::Dialogs& dialogs_;
  tk::HandoverQueue handover_;
  Workspace workspace_;
  std::unique_ptr<DetailWindow> detail_popup_;
  bool is_processing_ = false;
  Widgets widgets_;
  std::string icon_image_;
  std::thread worker_;
  std::atomic<bool> worker_running_{false};
  std::unique_ptr<RunEvents> run_events_;
};

}  // namespace zavrin::ui
