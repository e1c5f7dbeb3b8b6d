// The main window: its construction, its widgets region by region (in the
// order of setup_ui), and its services: lock, progress, popup, icons.
#include "ui/app.h"

#include <cstdio>
#include <filesystem>

#include "io/file_status.h"
#include "io/path_text.h"
#include "io/process_paths.h"
#include "runs/registry.h"
#include "settings/app_constants.h"
#include "settings/merge_settings.h"
#include "settings/paths_file.h"
#include "ui/conflict_windows.h"
#include "ui/detail_window.h"
#include "ui/fonts.h"
#include "ui/paths_file_notice.h"
#include "ui/pictographs.h"
#include "ui/working_folder_notice.h"

namespace zavrin::ui {

namespace fs = std::filesystem;
using tk::Word;

// Joined at run time from APP_VERSION and APP_AUTHOR, which footer_text uses too, so one edit of
// those constants changes both texts.
std::string window_title() {
  std::string title = "Zavrin JSON Analyzer (";
  title += APP_VERSION;
  title += " made by ";
  title += APP_AUTHOR;
  title += ")";
  return title;
}

std::string footer_text() {
  std::string text = "Zavrin JSON Analyzer ";
  text += APP_VERSION;
  text += " · made by ";
  text += APP_AUTHOR;
  return text;
}

// A linear search through the pairs setup_folder_rows stored: the three folder keys and
// "origin_clear". The result is a widget path, not a folder.
const std::string& Widgets::path_button(std::string_view key) const {
  for (const auto& [name, path] : btn_paths) {
    if (name == key) return path;
  }
  // The function returns a reference, so an unknown key needs a string that outlives the call.
  // Callers get an empty path rather than a dangling one.
  static const std::string none;
  return none;
}

// The order of the steps matters: the icon and the named fonts come first, then the loaded
// folders, then the widgets that show them, and last the notices. The two text-width members
// receive the font names before set_fonts has created those fonts, so nothing may measure with
// them until set_fonts has run.
App::App(tk::Interp& interp, tk::Dialogs& dialogs)
    : tk_(interp), dialogs_(dialogs), text_widths_(interp, kMgFont), bold_text_widths_(interp, kMgFontBold) {
  tk_.set_title(".", window_title());
  tk_.call({"wm", "geometry", ".", kMainGeometry});
  // The user cannot resize the main window, so kMainGeometry is the space all sections have to
  // share.
  tk_.call({"wm", "resizable", ".", 0, 0});
  set_icon();
  // Has to run before setup_ui: the widgets name these fonts, and the default font of the option
  // database reaches only widgets created after it is set.
  set_fonts();
  // The folders, then the saved selections; neither touches a widget. A
  // paths file with a broken line still gives its other folders.
  const std::string paths_notice = paths_file_notice(
      load_paths(workspace_.folders, io::path_from_utf8(PATHS_INI), BrokenPathsLines::SkipTheLine));
  // A failed load goes to standard output, not into the warning dialog, and start-up continues.
  // The flush makes the line appear even when the output is buffered into a pipe or file.
  SettingsLoadResult loaded = load_custom_settings(workspace_.settings, workspace_.settings_file);
  if (!loaded.ok()) {
    std::printf("%s\n", loaded.stdout_line.c_str());
    std::fflush(stdout);
  }
  // Needs the folders loaded above, because the folder rows display their paths while they are
  // being built.
  setup_ui();
  // The working directory is where the two files go, also when the program
  // lies in a folder the player may not change.
  const std::string folder_notice =
      working_folder_notice(io::working_directory(), workspace_.settings_file, workspace_.paths_file);
  // Both notices share one dialog. With two texts a blank line separates them; with one, no
  // separator is added; with none, no dialog is scheduled.
  std::string notice = paths_notice;
  if (!folder_notice.empty()) notice += (notice.empty() ? "" : "\n\n") + folder_notice;
  if (!notice.empty()) warn_once_shown(notice);
}

// Defers the warning until the window is on screen, since the constructor calls this before
// main_loop runs. The <Map> binding fires, removes itself and queues the dialog as an idle task. A
// second call before the first map would replace the binding and lose the earlier text, which is
// why the constructor joins its notices first.
void App::warn_once_shown(const std::string& text) {
  // The main window's <Map> binding also sees the maps of every widget in
  // it (they carry "." among their binding tags): only its own counts.
  const std::string on_map = bind_command([this, text](const tk::Args& args) {
    if (args.empty() || args[0] != ".") return;
    // An empty script deletes the binding. Otherwise restoring the window after minimising it
    // would map it again and repeat the warning.
    tk_.call({"bind", ".", "<Map>", ""});
    // Drawn first, then told.
    tk_.call({"after", "idle",
              bind_command([this, text](const tk::Args&) { dialogs_.show_warning(kWarningTitle, text); })});
  });
  // Tk replaces %W with the path of the widget that was mapped; it arrives as args[0] in the test
  // above.
  tk_.call({"bind", ".", "<Map>", on_map + " %W"});
}

// The worker is joined before anything is taken down. The windows go next, while the members they
// reach through their App reference still exist; leaving this to member destruction would tie it
// to the declaration order. When a run is still going as the main loop ends, main leaves through
// _exit and this destructor does not run.
App::~App() {
  join_worker();
  detail_popup_.reset();
  conflict_windows_.reset();
}

// Beside the program in a build; once installed the program lies in
// PREFIX/bin and what it ships in PREFIX/share/zavrin. A file in neither
// place is named beside the program, where its absence is silent.
std::string App::get_resource_path(std::string_view relative_path) const {
  // With the program in /usr/local/bin, parent_path gives /usr/local, to which the installed
  // resource folder and the relative path are appended. The file beside the program is tested
  // first, so it wins when both exist.
  const fs::path program_folder = io::program_folder();
  const fs::path relative = io::path_from_utf8(relative_path);
  const fs::path beside = program_folder / relative;
  if (io::something_exists(beside)) return io::utf8_of(beside);
  const fs::path installed =
      program_folder.parent_path() / io::path_from_utf8(kInstalledResourceFolder) / relative;
  if (io::something_exists(installed)) return io::utf8_of(installed);
  return io::utf8_of(beside);
}

// Sets at most one of icon_file_ and icon_image_. icon_image_ stays empty on Windows, when the
// file is missing and when the image cannot be read, and set_window_icon then does nothing.
void App::set_icon() {
  // X11 cannot read an .ico: there the icon is the PNG beside the program.
  // A missing file is silent; anything else that fails is one line on
  // standard output and start-up goes on.
  try {
    const bool windows = tk_.call({"tk", "windowingsystem"}) == "win32";
    const std::string path = get_resource_path(windows ? kIconIco : kIconPng);
    if (!io::something_exists(io::path_from_utf8(path))) return;
    if (windows) {
      // -default gives it to the detail windows, the diff viewers and the
      // message boxes; the main window's own call hands it to the window
      // system as the window's icon (taskbar, Alt+Tab).
      tk_.call({"wm", "iconbitmap", ".", "-default", path});
      tk_.call({"wm", "iconbitmap", ".", path});
      icon_file_ = path;
    } else {
      // Tk reads the file here and raises an error if it cannot. The member is assigned
      // afterwards, so it never names an image that was not created.
      tk_.call({"image", "create", "photo", "zavrin_icon", "-file", path});
      icon_image_ = "zavrin_icon";
      tk_.call({"wm", "iconphoto", ".", "-default", icon_image_});
    }
  } catch (const tk::TclError& error) {
    std::printf("%s%s\n", std::string(kIconLoadErrorPrefix).c_str(), error.what());
    std::fflush(stdout);
  }
}

// The windowing system cannot change while the program runs, so it is asked for once, on the first
// call, and the answer is kept for the process.
std::string App::label(std::string_view text) {
  static const bool bmp_only = tk_.call({"tk", "windowingsystem"}) == "win32";
  return label_text(text, bmp_only);
}

void App::set_fonts() {
  const FontFamilies families =
      choose_font_families(tk_.call_list({"font", "families"}), hangul_font_families);
  // Stays ahead of the "font create" calls: the hinting rules have to be in place before Tk opens
  // a face.
  draw_stand_ins_unhinted(families);
  // Positive sizes are points, so Tk scales them with the screen's resolution. Creating a name
  // that already exists is a Tcl error, so this runs once per interpreter.
  tk_.call({"font", "create", kMgFont, "-family", families.text, "-size", 10});
  tk_.call({"font", "create", kMgFontBold, "-family", families.text, "-size", 10, "-weight", "bold"});
  tk_.call({"font", "create", kFooterFont, "-family", families.text, "-size", 9});
  tk_.call({"font", "create", kMonoFont, "-family", families.mono, "-size", 10});
  // The default for widgets created without a -font of their own, such as the folder captions and
  // the buttons beside them.
  tk_.call({"option", "add", "*Font", kMgFont});
}

// The footer is packed first against the bottom edge; the sections then
// stack from the top down, and the tree takes the space that is left.
void App::setup_ui() {
  setup_folder_section();
  setup_controls();
  setup_progress_and_tree();
}

void App::setup_folder_section() {
  widgets_.lbl_footer = ".lbl_footer";
  tk_.call({"label", widgets_.lbl_footer, "-text", footer_text(), "-font", kFooterFont, "-foreground",
            "#757575", "-background", "#eeeeee", "-anchor", "e", "-padx", 15, "-pady", 3});
  // The packer hands out space in packing order. Packed first, the footer keeps its full height,
  // and a shortage falls on what is packed last, the tree.
  tk_.call({"pack", widgets_.lbl_footer, "-side", "bottom", "-fill", "x"});

  const std::string p_frame = ".p_frame";  // p_frame: the frame of the folder rows
  tk_.call(
      {"labelframe", p_frame, "-text", label("📁 폴더 설정"), "-padx", 15, "-pady", 15, "-font", kMgFontBold});
  tk_.call({"pack", p_frame, "-fill", "x", "-padx", 10, "-pady", 10});
  // The same 650 pixels as the path labels' -wraplength. A short path does not pull the buttons to
  // the left, and a long one wraps within the column instead of pushing them out.
  tk_.call({"grid", "columnconfigure", p_frame, 1, "-minsize", 650});
  setup_folder_rows(p_frame);
}

// Builds one grid row per folder. Each key must be one that folders.paths.find knows, because
// show_path_label dereferences the result without a test.
void App::setup_folder_rows(const std::string& p_frame) {
  struct Row {
    const char* key;
    const char* caption;
  };
  static const Row kRows[] = {
      {"origin", "1. 원본 Data 폴더"},
      {"utility", "2. 모드 유틸리티 폴더"},
      {"save", "3. 병합 저장 폴더"},
  };
  int i = 0;
  for (const Row& row : kRows) {
    // A string of its own for each pass, copied into the button's callback, which runs long after
    // the loop has ended.
    const std::string key = row.key;
    const std::string caption = p_frame + ".caption_" + key;
    tk_.call({"label", caption, "-text", row.caption});
    tk_.call({"grid", caption, "-row", i, "-column", 0, "-sticky", "w"});

    // This local name hides App::label for the rest of the loop body.
    const std::string label = p_frame + ".lbl_" + key;
    // Registered, and the widget created, before show_path_label runs: that method looks the path
    // up with at(), which throws for a missing key, and then configures the widget.
    widgets_.lbls[key] = label;
    tk_.call({"label", label, "-wraplength", 650, "-anchor", "w", "-justify", "left"});
    show_path_label(key);
    tk_.call({"grid", label, "-row", i, "-column", 1, "-padx", 10, "-sticky", "w"});

    const std::string btn_frame = p_frame + ".btn_frame_" + key;
    tk_.call({"frame", btn_frame});
    tk_.call({"grid", btn_frame, "-row", i, "-column", 2, "-pady", 2, "-sticky", "e"});
    const std::string button = btn_frame + ".btn_" + key;
    tk_.call({"button", button, "-text", "변경", "-width", 6, "-command",
              bind_command([this, key](const tk::Args&) { pick_dir(key); })});
    tk_.call({"pack", button, "-side", "left", "-padx", 2});
    widgets_.btn_paths.emplace_back(key, button);

    // pick_dir treats an empty choice as a cancel, so it cannot empty a folder; this extra button
    // does so for the origin row. Being stored in btn_paths, it is locked along with the folder
    // buttons.
    if (key == "origin") {
      const std::string clear = p_frame + ".btn_clear";
      tk_.call({"button", clear, "-text", "제거", "-width", 6, "-command",
                bind_command([this](const tk::Args&) { clear_origin_dir(); })});
      tk_.call({"grid", clear, "-row", i, "-column", 3, "-padx", 2, "-pady", 2, "-sticky", "w"});
      widgets_.btn_paths.emplace_back("origin_clear", clear);
    }
    ++i;
  }
}

void App::setup_controls() {
  // c_frame holds two rows of controls: c_row1 the run buttons, c_row3
  // the selection buttons, the search field and the counter.
  const std::string c_frame = ".c_frame";
  tk_.call({"frame", c_frame});
  tk_.call({"pack", c_frame, "-fill", "x", "-padx", 10});

  const std::string c_row1 = c_frame + ".c_row1";
  tk_.call({"frame", c_row1});
  tk_.call({"pack", c_row1, "-fill", "x", "-pady", 2});
  widgets_.btn_analyze = c_row1 + ".btn_analyze";
  tk_.call({"button", widgets_.btn_analyze, "-text", label("🔍 누적 분석 시작"), "-background", "#e3f2fd",
            "-font", kMgFontBold, "-command",
            bind_command([this](const tk::Args&) { start_analyze_thread(); })});
  tk_.call({"pack", widgets_.btn_analyze, "-side", "left", "-padx", 5});
  widgets_.btn_merge = c_row1 + ".btn_merge";
  tk_.call({"button", widgets_.btn_merge, "-text", label("⚙️ 선택 항목 병합 실행"), "-background",
            "#e8f5e9", "-font", kMgFontBold, "-command",
            bind_command([this](const tk::Args&) { start_merge_thread(); })});
  tk_.call({"pack", widgets_.btn_merge, "-side", "left", "-padx", 5});
  widgets_.btn_save_settings = c_row1 + ".btn_save_settings";
  tk_.call({"button", widgets_.btn_save_settings, "-text", label("💾 설정 내역 저장"), "-background",
            "#fff9c4", "-font", kMgFontBold, "-command",
            bind_command([this](const tk::Args&) { save_settings_manually(); })});
  tk_.call({"pack", widgets_.btn_save_settings, "-side", "left", "-padx", 15});
  // Set before the checkbutton exists, so the box starts checked, 1 being Tk's default on value.
  // Tk would otherwise create the variable with the off value, and the box would start unchecked.
  tk_.set_var(kKeepDeletedVar, "1");
  widgets_.cb_keep_del = c_row1 + ".cb_keep_del";
  tk_.call({"checkbutton", widgets_.cb_keep_del, "-text",
            "☑ 모드에서 삭제된 항목을 원본으로 복구 유지 (체크 해제 시 실제 삭제 적용)", "-variable",
            kKeepDeletedVar, "-font", kMgFontBold, "-foreground", "#c62828", "-activeforeground", "#c62828"});
  tk_.call({"pack", widgets_.cb_keep_del, "-side", "left", "-padx", 5});

  const std::string c_row3 = c_frame + ".c_row3";
  tk_.call({"frame", c_row3});
  tk_.call({"pack", c_row3, "-fill", "x", "-pady", 5});
  widgets_.btn_select_all = c_row3 + ".btn_select_all";
  tk_.call({"button", widgets_.btn_select_all, "-text", "☑ 전체 선택", "-command",
            bind_command([this](const tk::Args&) { select_all_files(); })});
  tk_.call({"pack", widgets_.btn_select_all, "-side", "left", "-padx", 5});
  widgets_.btn_deselect_all = c_row3 + ".btn_deselect_all";
  tk_.call({"button", widgets_.btn_deselect_all, "-text", "☐ 전체 해제", "-command",
            bind_command([this](const tk::Args&) { deselect_all_files(); })});
  tk_.call({"pack", widgets_.btn_deselect_all, "-side", "left", "-padx", 2});
  const std::string search_label = c_row3 + ".search_label";
  tk_.call({"label", search_label, "-text", label("🔍 검색:"), "-font", kMgFontBold});
  // A list of two gives uneven padding: 20 pixels to the left, which sets the search apart from
  // the selection buttons, and 5 to the right.
  tk_.call({"pack", search_label, "-side", "left", "-padx", Word::list({"20", "5"})});
  tk_.set_var(kSearchVar, "");
  widgets_.search_entry = c_row3 + ".search_entry";
  tk_.call(
      {"ttk::entry", widgets_.search_entry, "-textvariable", kSearchVar, "-font", kMgFont, "-width", 40});
  tk_.call({"pack", widgets_.search_entry, "-side", "left"});
  // Bound to the release because the character is inserted on the press: by now the search
  // variable already holds the new text.
  tk_.call({"bind", widgets_.search_entry, "<KeyRelease>",
            bind_command([this](const tk::Args&) { on_search(); })});
  widgets_.lbl_check_status = c_row3 + ".lbl_check_status";
  tk_.call({"label", widgets_.lbl_check_status, "-text", std::string(kCounterPrefix) + "0 / 0", "-font",
            kMgFontBold, "-foreground", "#1565c0"});
  tk_.call({"pack", widgets_.lbl_check_status, "-side", "right", "-padx", 10});
}

// Both scroll bars are packed before the tree, which then expands into what they leave. The
// connection runs both ways: the tree reports its view through each bar's "set", and the bars move
// it through "xview" and "yview", attached further down once the tree's path is known.
void App::setup_progress_and_tree() {
  widgets_.prog = ".prog";
  tk_.call({"ttk::progressbar", widgets_.prog, "-mode", "determinate"});
  tk_.call({"pack", widgets_.prog, "-fill", "x", "-padx", 15, "-pady", 2});
  widgets_.lbl_status = ".lbl_status";
  tk_.call({"label", widgets_.lbl_status, "-text", kIdleStatus, "-font", kMgFont});
  tk_.call({"pack", widgets_.lbl_status, "-pady", 2});

  const std::string t_frame = ".t_frame";  // t_frame: the tree with its scroll bars
  tk_.call({"frame", t_frame});
  tk_.call({"pack", t_frame, "-expand", 1, "-fill", "both", "-padx", 10, "-pady", 5});
  // A treeview has no -font option, so its font comes from the style, which applies to other
  // treeviews using the default style too. The row height is in pixels and does not follow the
  // font: a larger font needs a larger value here.
  tk_.call({"ttk::style", "configure", "Treeview", "-font", kMgFont, "-rowheight", 25});
  const std::string v_sb = t_frame + ".v_sb";  // the vertical scroll bar
  const std::string h_sb = t_frame + ".h_sb";  // the horizontal one
  tk_.call({"ttk::scrollbar", v_sb, "-orient", "vertical"});
  tk_.call({"pack", v_sb, "-side", "right", "-fill", "y"});
  tk_.call({"ttk::scrollbar", h_sb, "-orient", "horizontal"});
  tk_.call({"pack", h_sb, "-side", "bottom", "-fill", "x"});
  widgets_.tree = t_frame + ".tree";
  tk_.call({"ttk::treeview", widgets_.tree, "-columns", Word::list({"status"}), "-selectmode", "browse",
            "-yscrollcommand", Word::list({v_sb, "set"}), "-xscrollcommand", Word::list({h_sb, "set"})});
  tk_.call({"pack", widgets_.tree, "-side", "left", "-expand", 1, "-fill", "both"});
  tk_.call({widgets_.tree, "heading", "#0", "-text",
            "모드 순서 및 파일 (체크박스 클릭: 적용 여부 전환 / 이름 더블클릭: 상세조회)"});
  // This column stretches and takes any spare width, while the status column keeps its own width.
  tk_.call({widgets_.tree, "column", "#0", "-width", kNameColumnWidth, "-minwidth", 600, "-stretch", 1});
  tk_.call({widgets_.tree, "heading", "status", "-text", "분석 결과"});
  tk_.call({widgets_.tree, "column", "status", "-width", kStatusColumnWidth, "-minwidth", 150, "-stretch", 0,
            "-anchor", "center"});
  tk_.call({v_sb, "configure", "-command", Word::list({widgets_.tree, "yview"})});
  tk_.call({h_sb, "configure", "-command", Word::list({widgets_.tree, "xview"})});

  struct TagColour {
    std::string_view tag;
    const char* colour;
  };
  // Colours belong to tags, so a row gets its colour by carrying the tag. Deleted and unreadable
  // files share the same red.
  static const TagColour kTags[] = {
      {kTagDeleted, "#f44336"},  {kTagAddedFile, "#2e7d32"},  {kTagChanged, "#1976d2"},
      {kTagBaseline, "#8e24aa"}, {kTagUnreadable, "#f44336"},
  };
  for (const TagColour& tag : kTags) {
    tk_.call({widgets_.tree, "tag", "configure", tag.tag, "-foreground", tag.colour});
  }

  // Bind scripts are %-substituted by Tk: they hold only our command names.
  const std::string click = bind_command(
      [this](const tk::Args& args) { on_tree_click(std::stoi(args.at(0)), std::stoi(args.at(1))); });
  tk_.call({"bind", widgets_.tree, "<ButtonRelease-1>", click + " %x %y"});
  // binding_command instead of bind_command, because this handler returns a result for the
  // binding, as the key handlers below do. The click handler above returns nothing.
  const std::string double_click = tk_.binding_command(
      [this](const tk::Args& args) { return on_double_click(std::stoi(args.at(0)), std::stoi(args.at(1))); });
  tk_.call({"bind", widgets_.tree, "<Double-1>", double_click + " %x %y"});
  // The keyboard's way to the same choices.
  tk_.call({"bind", widgets_.tree, "<KeyPress-space>",
            tk_.binding_command([this](const tk::Args&) { return on_tree_space(); })});
  tk_.call({"bind", widgets_.tree, "<KeyPress-Return>",
            tk_.binding_command([this](const tk::Args&) { return on_tree_return(); })});
  conflict_windows_ = std::make_unique<ConflictWindows>(*this);
  const std::string context_menu = bind_command([this](const tk::Args& args) {
    on_tree_context_menu(std::stoi(args.at(0)), std::stoi(args.at(1)), std::stoi(args.at(2)),
                         std::stoi(args.at(3)));
  });
  // Two pairs of coordinates: %x %y are relative to the tree, as needed to find a row, and %X %Y
  // are relative to the screen, as needed to place a popup.
  tk_.call({"bind", widgets_.tree, "<ButtonPress-3>", context_menu + " %x %y %X %Y"});
  // The context-menu key is "Menu" on X11 and "App" on Windows; each Tk
  // knows only its own name.
  const bool windows = tk_.call({"tk", "windowingsystem"}) == "win32";
  // Binding a key name this Tk does not know would raise a Tcl error, and since setup_ui runs
  // inside the constructor, the window would not open.
  tk_.call({"bind", widgets_.tree, windows ? "<KeyPress-App>" : "<KeyPress-Menu>",
            tk_.binding_command([this](const tk::Args&) { return on_tree_menu_key(); })});
}

// Disables the listed controls and the folder buttons for the length of a run. The tree is not
// among them, so its bindings still fire while locked; is_processing_ is the state its handlers
// can test.
void App::set_ui_lock(bool is_locked) {
  is_processing_ = is_locked;
  const char* state = is_locked ? "disabled" : "normal";
  for (const std::string* control :
       {&widgets_.btn_analyze, &widgets_.btn_merge, &widgets_.btn_select_all, &widgets_.btn_deselect_all,
        &widgets_.btn_save_settings, &widgets_.search_entry, &widgets_.cb_keep_del}) {
    tk_.call({*control, "configure", "-state", state});
  }
  for (const auto& [key, button] : widgets_.btn_paths) {
    tk_.call({button, "configure", "-state", state});
  }
}

// For progress reported while the event loop is held up. "update idletasks" redraws the bar and
// the text but handles no clicks or keys, so no other handler can start in the middle of the
// caller's work.
void App::update_ui_progress(std::size_t val, std::size_t max_val, std::string_view text) {
  show_run_progress(val, max_val, text);
  tk_.update_idletasks();
}

// Changes the widgets without forcing a redraw; Tk draws them when it is next idle. The bar shows
// val as a share of max_val: 30 of 120 fills a quarter.
void App::show_run_progress(std::size_t val, std::size_t max_val, std::string_view text) {
  tk_.call({widgets_.prog, "configure", "-maximum", static_cast<unsigned long>(max_val)});
  tk_.call({widgets_.prog, "configure", "-value", static_cast<unsigned long>(val)});
  tk_.call({widgets_.lbl_status, "configure", "-text", text});
}

// The pointer is null until a detail window has been created. Only the window is closed here; the
// DetailWindow object stays in detail_popup_.
void App::close_popup_if_open() {
  if (detail_popup_) detail_popup_->destroy_if_open();
}

void App::set_window_icon(const std::string& window) {
  if (icon_image_.empty()) return;
  // A window without its icon is still usable, so a failure here is swallowed and does not stop
  // the caller from building the rest of it.
  try {
    tk_.call({"wm", "iconphoto", window, icon_image_});
  } catch (const tk::TclError&) {
  }
}

}  // namespace zavrin::ui
