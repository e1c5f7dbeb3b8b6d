// The main window `App`: its state, its widgets and every handler the
// widgets call. One instance exists; it lives in the interpreter it is given.
//
// One class, defined in one file per part of the window (each section below
// names its file):
//   main_window.cc           construction, the widgets, lock, progress, popup
//   folders_and_settings.cc  the folder rows' buttons and the settings saves
//   runs_in_window.cc        starting and finishing the analysis and the merge
//   tree.cc                  the mod and file tree, its search and counter,
//                            its context menu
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
#include "ui/text_widths.h"
#include "ui/tk/dialogs.h"
#include "ui/tk/handover.h"
#include "ui/tk/interp.h"

namespace zavrin::ui {

class ConflictWindows;
class DetailWindow;

inline constexpr std::string_view kMainGeometry = "1200x950";
// The program's name to the window system, which the desktop entry names as
// StartupWMClass.
inline constexpr std::string_view kWindowClass = "ZavrinJSONAnalyzer";
inline constexpr std::string_view kIconIco = "ZavrinJSONAnalyzer.ico";
inline constexpr std::string_view kIconPng = "ZavrinJSONAnalyzer.png";
// Where an installed program finds what it ships, from its own folder's parent.
inline constexpr std::string_view kInstalledResourceFolder = "share/zavrin";
inline constexpr std::string_view kIconLoadErrorPrefix = "Icon load error: ";
inline constexpr std::string_view kIdleStatus = "대기 중...";
inline constexpr std::string_view kNotSetText = "미지정";
inline constexpr std::string_view kSetColour = "#388e3c";
inline constexpr std::string_view kNotSetColour = "#d32f2f";
inline constexpr std::string_view kCounterPrefix = "적용 대상 파일: ";
inline constexpr std::string_view kAnalysisFailedStatus = "분석 실패";
inline constexpr std::string_view kMergeFailedStatus = "병합 실패";
// Where the written files went, after the texts of the two boxes that
// report a save: the merge's completion box gets one more line, "파일 " +
// count + "개를 저장했습니다: " + the save folder; the settings button's
// confirmation gets the full path of the file it wrote.
inline constexpr std::string_view kFilesWrittenPrefix = "파일 ";
inline constexpr std::string_view kFilesWrittenInfix = "개를 저장했습니다: ";
inline constexpr std::string_view kSettingsWrittenPrefix = "저장한 파일: ";
// The tree's two columns: the name column ("#0") at least this wide.
inline constexpr int kNameColumnWidth = 850;
inline constexpr int kStatusColumnWidth = 250;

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
inline constexpr const char* kKeepDeletedVar = "::zavrin_keep_deleted";
inline constexpr const char* kSearchVar = "::zavrin_search";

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
  // Opens the change detail window for the file row at y. Stops the tree's
  // own opening and closing of the row when (x, y) is in its check zone.
  tk::Propagation on_double_click(int x, int y);
  // Space: the focused row as a click in its check zone. Return: the
  // change detail window of the focused file row; a mod row opens or
  // closes as the tree does it.
  tk::Propagation on_tree_space();
  tk::Propagation on_tree_return();
  // After an analysis: the first row has the focus, the keyboard's too.
  void focus_first_row();
  // The name column grows to the widest row of the analysis (column_fit.h).
  void fit_name_column();
  // The context menu (conflict_windows.h) of the row under a right click
  // at (x, y), posted at the screen position (root_x, root_y); the Menu key
  // posts it for the focused row, at the row.
  void on_tree_context_menu(int x, int y, int root_x, int root_y);
  tk::Propagation on_tree_menu_key();

  // ---- Access ----------------------------------------------------------------
  tk::Interp& tk() { return tk_; }
  tk::Dialogs& dialogs() { return dialogs_; }
  tk::HandoverQueue& handover() { return handover_; }
  Workspace& workspace() { return workspace_; }
  const Widgets& widgets() const { return widgets_; }
  bool is_processing() const { return is_processing_; }
  DetailWindow* detail_popup() { return detail_popup_.get(); }
  ConflictWindows& conflict_windows() { return *conflict_windows_; }
  // Widths of texts in mg_font and mg_font_bold.
  TextWidths& text_widths() { return text_widths_; }
  TextWidths& bold_text_widths() { return bold_text_widths_; }
  // Whether `wm iconphoto` got an icon (the shipped PNG was found).
  const std::string& icon_image() const { return icon_image_; }
  // The .ico every window shows on Windows (empty where none was found).
  const std::string& icon_file() const { return icon_file_; }

 private:
  // main_window.cc: one function per region of the window, top down.
  void set_icon();
  void set_fonts();
  // A fixed label as this windowing system can draw it (ui/pictographs.h).
  std::string label(std::string_view text);
  // A warning box once the main window is on the screen.
  void warn_once_shown(const std::string& text);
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
  // The check zone of `row` at x: the first 70 pixels of its cell in the
  // tree column, bounds included, without the expander, which only opens
  // and closes the row.
  bool in_check_zone(const std::string& row, int x, int y);
  void toggle_row(const std::string& row);
  // The width a row's text needs in the name column, its indentation
  // included, and the column fitted to the widest.
  int mod_row_width(const std::string& mod);
  int file_row_width(const FileEntry& entry, int indent);
  int tree_indent();
  void fit_name_column_to(int widest);
  void open_detail_window(const std::string& f_id);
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
  std::unique_ptr<ConflictWindows> conflict_windows_;
  bool is_processing_ = false;
  Widgets widgets_;
  std::string icon_image_;
  std::string icon_file_;
  std::thread worker_;
  std::atomic<bool> worker_running_{false};
  std::unique_ptr<RunEvents> run_events_;
  TextWidths text_widths_;
  TextWidths bold_text_widths_;
};

}  // namespace zavrin::ui
