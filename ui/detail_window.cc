/*
 * Edits which changes of one file are selected, working on a copy of the registry entry's records.
 * The constructor clones the records, builds the widgets from top to bottom and fills and binds
 * the list; after that clicks, keys and buttons change only working_changes_ and redraw the list
 * from it. Save moves the copy into the registry entry, Reset clones the entry anew, and Cancel or
 * Escape just destroys the window. A row's identifier is its position in working_changes_, so the
 * list and that vector have to stay in step.
 */
#include "ui/detail_window.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "engine/unicode_text.h"
#include "ui/app.h"
#include "ui/column_fit.h"
#include "ui/diff_viewer.h"
#include "ui/fonts.h"

namespace zavrin::ui {

using tk::Word;
using tk::Words;

namespace {

// This width and the next make up the 150 pixels that fit_detail_column takes as the other
// columns' share; a further column would have to be added there too.
constexpr int kCheckColumnWidth = 60;
constexpr int kTypeColumnWidth = 90;
// Also the least width that fit_to_widest_row leaves the detail column.
constexpr int kDetailColumnWidth = 1500;

// Shared by all detail windows and their diff windows and only counted up, so a new window does
// not meet the path of an open one.
std::size_t next_window_number = 0;

std::string_view glyph(bool selected) { return selected ? kIconAll : kIconNone; }

// Clones record by record. The constructor and Reset both start from such a copy, so ticking a box
// leaves the registry entry's own flag alone until Save.
std::vector<ChangeRecord> deep_copy(const std::vector<ChangeRecord>& changes) {
  std::vector<ChangeRecord> copy;
  copy.reserve(changes.size());
  for (const ChangeRecord& change : changes) copy.push_back(change.clone());
  return copy;
}

}  // namespace

// `iid` must name an entry of the registry, as the result of find is dereferenced at once. The
// order of the calls counts: open_window sets pop_, the parent of all later widgets,
// setup_change_list sets ptree_, and filling and fitting need both the list and the copied
// changes.
DetailWindow::DetailWindow(App& app, std::string iid) : app_(app), iid_(std::move(iid)) {
  // info: the file entry the window edits, as the registry holds it.
  const FileEntry& info = *app_.workspace().registry.file_registry.find(iid_);
  open_window(info);
  working_changes_ = deep_copy(info.changes);
  read_error_ = info.read_error;
  setup_buttons();
  setup_hint();
  setup_change_list();
  populate_ptree();
  fit_detail_column();
  bind_change_list();
}

void DetailWindow::fit_detail_column() {
  // The cell's own padding, and a little room after the text.
  constexpr int kCellInset = 20;
  // Zero stands for not measured yet. The texts are measured once and the width kept, because
  // <Configure> brings this method back whenever the list's size changes; toggling a change does
  // not touch its message.
  if (widest_detail_ == 0) {
    // CHANGE rows are drawn bold.
    for (const ChangeRecord& change : working_changes_) {
      TextWidths& widths = change.type() == kChangeChange ? app_.bold_text_widths() : app_.text_widths();
      widest_detail_ = std::max(widest_detail_, widths.width(change.msg()));
    }
    if (working_changes_.empty()) {
      // The same text that populate_ptree puts in the placeholder row.
      widest_detail_ = app_.text_widths().width(
          read_error_.empty() ? std::string(kNoChangesText) : std::string(kReadFailedPrefix) + read_error_);
    }
  }
  // With a widest text of 1400 the column needs 1420, which is within 1500, so it keeps 1500 and
  // stretches. With 1600 it needs 1620: in a list 1000 wide, 850 is left, the larger of 850 and
  // 1500 is passed, and the column is fixed at 1620.
  fit_to_widest_row(app_.tk(),
                    ListColumn{ptree_, "detail", kDetailColumnWidth, kCheckColumnWidth + kTypeColumnWidth},
                    widest_detail_ + kCellInset);
}

void DetailWindow::open_window(const FileEntry& info) {
  tk::Interp& tk = app_.tk();
  pop_ = ".detail" + std::to_string(next_window_number++);
  tk.call({"toplevel", pop_});
  tk.set_title(pop_, std::string(kDetailTitlePrefix) + info.rel + " (" + info.mod + ")");
  tk.call({"wm", "geometry", pop_, kDetailGeometry});
  tk.call({"wm", "resizable", pop_, 0, 0});
  // Stays above the main window, which a click would otherwise raise over it.
  tk.call({"wm", "transient", pop_, "."});
  app_.set_window_icon(pop_);
}

// Two rows: row1 the bulk buttons and Save / Reset / Cancel, row2 the
// buttons that select or deselect one kind of change.
void DetailWindow::setup_buttons() {
  tk::Interp& tk = app_.tk();
  const std::string top_btn_frame = pop_ + ".top_btn_frame";
  tk.call({"frame", top_btn_frame});
  tk.call({"pack", top_btn_frame, "-fill", "x", "-padx", 10, "-pady", 10});
  const std::string row1 = top_btn_frame + ".row1";
  const std::string row2 = top_btn_frame + ".row2";
  tk.call({"frame", row1});
  tk.call({"pack", row1, "-fill", "x", "-pady", 2});
  tk.call({"frame", row2});
  tk.call({"pack", row2, "-fill", "x", "-pady", 2});
  setup_action_buttons(row1);
  setup_filter_buttons(row2);
}

void DetailWindow::setup_action_buttons(const std::string& row1) {
  // A null background leaves the button in Tk's default colour.
  struct Action {
    const char* name;
    const char* text;
    const char* side;
    const char* background;
    std::function<void()> run;
  };
  // Packed against the right edge, Save stands rightmost, then Reset, Cancel.
  const Action actions[] = {
      {"select_all", "☑ 전체 선택", "left", nullptr, [this] { cmd_select_all(); }},
      {"deselect_all", "☐ 전체 해제", "left", nullptr, [this] { cmd_deselect_all(); }},
      {"save", "적용 (Save)", "right", "#e3f2fd", [this] { cmd_save(); }},
      {"reset", "초기화 (Reset)", "right", nullptr, [this] { cmd_reset(); }},
      {"cancel", "취소 (Cancel)", "right", nullptr, [this] { destroy_if_open(); }},
  };
  tk::Interp& tk = app_.tk();
  for (const Action& action : actions) {
    const std::string path = row1 + "." + action.name;
    Words words{"button", path, "-text",   action.text, "-font",    kMgFontBold,
                "-width", 12,   "-height", 1,           "-command", command(action.run)};
    if (action.background) {
      words.emplace_back("-background");
      words.emplace_back(action.background);
    }
    tk.call(words);
    tk.call({"pack", path, "-side", action.side, "-padx", 5});
    buttons_.push_back(path);
  }
}

// The type buttons select and deselect; they never hide a row, and their
// texts never change.
void DetailWindow::setup_filter_buttons(const std::string& row2) {
  tk::Interp& tk = app_.tk();
  const std::string caption = row2 + ".caption";
  tk.call({"label", caption, "-text", "▶ 필터 제어: ", "-font", kMgFontBold});
  tk.call({"pack", caption, "-side", "left", "-padx", 5});
  struct TypeButtons {
    std::string_view type;
    const char* colour;
  };
  const TypeButtons types[] = {
      {kChangeAdd, "#2e7d32"}, {kChangeChange, "#1565c0"}, {kChangeDelete, "#c62828"}};
  // Zero only before the first type, so the separators stand between the groups, as sep1 and sep2.
  int separator = 0;
  for (const TypeButtons& type : types) {
    if (separator > 0) {
      const std::string path = row2 + ".sep" + std::to_string(separator);
      tk.call({"label", path, "-text", " | "});
      tk.call({"pack", path, "-side", "left"});
    }
    ++separator;
    for (bool state : {true, false}) {
      // A string of its own, which the handler captures by value and passes on when the button is
      // pressed.
      const std::string target(type.type);
      // Tk path names must not start with a capital letter.
      const std::string path = row2 + ".type_" + unicode::lower_case(target) + (state ? "_on" : "_off");
      // Under the pointer Tk draws a button's text in -activeforeground,
      // black by default: the type's colour stays.
      tk.call({"button", path, "-text", std::string(glyph(state)) + " " + target, "-foreground", type.colour,
               "-activeforeground", type.colour, "-command",
               command([this, target, state] { cmd_type_select(target, state); })});
      tk.call({"pack", path, "-side", "left", "-padx", 2});
      buttons_.push_back(path);
    }
  }
}

void DetailWindow::setup_hint() {
  tk::Interp& tk = app_.tk();
  const std::string info_frame = pop_ + ".info_frame";
  tk.call({"frame", info_frame});
  tk.call({"pack", info_frame, "-fill", "x", "-padx", 15, "-pady", 5});
  const std::string hint = info_frame + ".hint";
  tk.call({"label", hint, "-text",
           "* [선택] 열을 클릭하여 체크/해제 하거나, 항목을 [더블클릭] 하여 상세 코드를 비교해 보세요.",
           "-foreground", "#1565c0", "-font", kMgFont});
  tk.call({"pack", hint, "-side", "left"});
}

// The list of changes with its scroll bars, its three columns and a colour
// per change type; its rows come from populate_ptree.
void DetailWindow::setup_change_list() {
  tk::Interp& tk = app_.tk();
  const std::string list_frame = pop_ + ".list_frame";
  tk.call({"frame", list_frame});
  tk.call({"pack", list_frame, "-expand", 1, "-fill", "both", "-padx", 10, "-pady", 5});
  ptree_ = list_frame + ".ptree";
  const std::string v_sb = list_frame + ".v_sb";  // the vertical scroll bar
  const std::string h_sb = list_frame + ".h_sb";  // the horizontal one
  tk.call({"ttk::scrollbar", v_sb, "-orient", "vertical", "-command", Word::list({ptree_, "yview"})});
  // Both scroll bars are packed before the list, which then takes what is left; packed after it,
  // they could be squeezed out.
  tk.call({"pack", v_sb, "-side", "right", "-fill", "y"});
  tk.call({"ttk::scrollbar", h_sb, "-orient", "horizontal", "-command", Word::list({ptree_, "xview"})});
  tk.call({"pack", h_sb, "-side", "bottom", "-fill", "x"});
  // Only the data columns are shown, so "check" stands leftmost; as the first data column it is
  // "#1", the name change_cell_at tests for.
  tk.call({"ttk::treeview", ptree_, "-columns", Word::list({"check", "type", "detail"}), "-show", "headings",
           "-height", 20, "-yscrollcommand", Word::list({v_sb, "set"}), "-xscrollcommand",
           Word::list({h_sb, "set"})});
  tk.call({"pack", ptree_, "-side", "left", "-expand", 1, "-fill", "both"});

  struct Column {
    const char* id;
    const char* heading;
    int width;
    int minwidth;
    const char* anchor;
    int stretch;
  };
  const Column columns[] = {
      {"check", "선택", kCheckColumnWidth, 60, "center", 0},
      {"type", "유형", kTypeColumnWidth, 90, "center", 0},
      {"detail", "변경 상세 내용 (더블클릭 시 코드 비교창 오픈)", kDetailColumnWidth, 800, "w", 1},
  };
  for (const Column& column : columns) {
    tk.call({ptree_, "heading", column.id, "-text", column.heading});
    tk.call({ptree_, "column", column.id, "-width", column.width, "-minwidth", column.minwidth, "-anchor",
             column.anchor, "-stretch", column.stretch});
  }
  // The tags are named after the change types, and populate_ptree tags each row with its type. The
  // bold font of the second one is why fit_detail_column measures those rows in bold: change both
  // together.
  tk.call({ptree_, "tag", "configure", kChangeAdd, "-foreground", "#2e7d32"});
  tk.call({ptree_, "tag", "configure", kChangeChange, "-foreground", "#1565c0", "-font", kMgFontBold});
  tk.call({ptree_, "tag", "configure", kChangeDelete, "-foreground", "#c62828"});
}

void DetailWindow::bind_change_list() {
  tk::Interp& tk = app_.tk();
  const std::string click = pointer_command([this](int x, int y) { on_ptree_click(x, y); });
  const std::string double_click = pointer_command([this](int x, int y) { on_ptree_double_click(x, y); });
  // A double click releases the button twice. In the check column that toggles the change and
  // toggles it back; elsewhere on_ptree_click does nothing, and only the diff window opens.
  tk.call({"bind", ptree_, "<ButtonRelease-1>", click + " %x %y"});
  tk.call({"bind", ptree_, "<Double-1>", double_click + " %x %y"});
  tk.call({"bind", ptree_, "<KeyPress-space>", key_command([this] { on_ptree_space(); })});
  tk.call({"bind", ptree_, "<KeyPress-Return>", key_command([this] { on_ptree_return(); })});
  // Until Tk has laid the window out, "winfo width" gives 1, so the constructor's fit is done
  // again once the list has its real width.
  tk.call({"bind", ptree_, "<Configure>", command([this] { fit_detail_column(); })});
  // Escape anywhere in the window is Cancel.
  tk.call({"bind", pop_, "<KeyPress-Escape>", command([this] { destroy_if_open(); })});
  // The keyboard starts on the list, at the first change.
  tk.call({"focus", ptree_});
}

// The window goes before the commands its widgets name, and the command loop runs even when Tk has
// refused the calls in the try.
DetailWindow::~DetailWindow() {
  try {
    destroy_if_open();
  } catch (const tk::TclError&) {
    // The interpreter is going away with everything in it.
  }
  for (const std::string& name : commands_) app_.tk().delete_command(name);
}

// For handlers that need nothing from the event: the arguments are dropped. The name is noted for
// the destructor.
std::string DetailWindow::command(std::function<void()> action) {
  std::string name = app_.tk().command([action = std::move(action)](const tk::Args&) { action(); });
  commands_.push_back(name);
  return name;
}

// Bound with " %x %y": Tk passes the pointer's position as two words.
std::string DetailWindow::pointer_command(std::function<void(int x, int y)> handler) {
  // Both words must be there and be numbers, or at() and stoi throw; a binding made with the bare
  // name would fail on its first event.
  std::string name = app_.tk().command([handler = std::move(handler)](const tk::Args& args) {
    handler(std::stoi(args.at(0)), std::stoi(args.at(1)));
  });
  commands_.push_back(name);
  return name;
}

// Stop keeps the event from the bindings that come after the list's own, so the Treeview class
// does not also act on space or Return.
std::string DetailWindow::key_command(std::function<void()> action) {
  std::string name = app_.tk().binding_command([action = std::move(action)](const tk::Args&) {
    action();
    return tk::Propagation::Stop;
  });
  commands_.push_back(name);
  return name;
}

bool DetailWindow::exists() const { return app_.tk().call({"winfo", "exists", pop_}) == "1"; }

// The title bar may have closed the window already. Destroying pop_ takes everything below its
// path with it, the diff windows included.
void DetailWindow::destroy_if_open() {
  if (exists()) app_.tk().call({"destroy", pop_});
}

// Rebuilds all rows from working_changes_. The bulk commands and Reset call it after changing the
// vector; a single toggle redraws its own cell instead.
void DetailWindow::populate_ptree() {
  tk::Interp& tk = app_.tk();
  // The rows come back under the same identifiers: the keyboard's row too.
  const std::string focus_row = working_changes_.empty() ? std::string() : tk.call({ptree_, "focus"});
  // The delete takes one list of items, so the children are passed as a single word. They must be
  // gone before the inserts below, since Tk refuses an identifier that is in use.
  tk.call({ptree_, "delete", Word(tk.call_obj({ptree_, "children", ""}))});
  if (working_changes_.empty()) {
    const std::string text =
        read_error_.empty() ? std::string(kNoChangesText) : std::string(kReadFailedPrefix) + read_error_;
    tk.call({ptree_, "insert", "", "end", "-values", Word::list({"-", "INFO", text})});
    return;
  }
  for (std::size_t i = 0; i < working_changes_.size(); ++i) {
    const ChangeRecord& change = working_changes_[i];
    // The identifier is the position in the vector, which change_cell_at and focused_change read
    // back as an index.
    tk.call({ptree_, "insert", "", "end", "-id", std::to_string(i), "-values",
             Word::list({std::string(glyph(change.selected)), std::string(change.type()), change.msg()}),
             "-tags", Word::list({std::string(change.type())})});
  }
  // The keyboard's row is kept if it came back, else the first row takes over: with the focus on
  // "7" and only five changes after a Reset, row "0" gets it. Row "0" exists here, as an empty
  // list has returned above.
  const std::string row =
      !focus_row.empty() && tk.call({ptree_, "exists", focus_row}) == "1" ? focus_row : "0";
  tk.call({ptree_, "focus", row});
  tk.call({ptree_, "selection", "set", Word::list({row})});
}

// Gives the change under the pointer and whether the pointer is in the check column. The heading,
// the empty area and the placeholder row give nothing.
std::optional<DetailWindow::ChangeCell> DetailWindow::change_cell_at(int x, int y) {
  tk::Interp& tk = app_.tk();
  const std::string row = tk.call({ptree_, "identify", "row", x, y});
  const std::string column = tk.call({ptree_, "identify", "column", x, y});
  // The placeholder row of an empty list has a name of Tk's, not a position.
  if (row.empty() || working_changes_.empty()) return std::nullopt;
  const std::size_t i = std::stoul(row);
  if (i >= working_changes_.size()) return std::nullopt;
  return ChangeCell{i, column == "#1"};
}

void DetailWindow::on_ptree_click(int x, int y) {
  const std::optional<ChangeCell> cell = change_cell_at(x, y);
  if (!cell || !cell->in_check_column) return;
  toggle_change(cell->i);
}

// `i` must be a valid position; the callers get it from change_cell_at or focused_change, which
// check the range.
void DetailWindow::toggle_change(std::size_t i) {
  ChangeRecord& change = working_changes_[i];
  change.selected = !change.selected;
  // Only this cell is redrawn: the row's identifier is its position.
  app_.tk().call({ptree_, "set", std::to_string(i), "check", glyph(change.selected)});
}

// The keyboard's counterpart of change_cell_at, with the same checks on the row that has Tk's
// focus.
std::optional<std::size_t> DetailWindow::focused_change() {
  const std::string row = app_.tk().call({ptree_, "focus"});
  if (row.empty() || working_changes_.empty()) return std::nullopt;
  const std::size_t i = std::stoul(row);
  if (i >= working_changes_.size()) return std::nullopt;
  return i;
}

void DetailWindow::on_ptree_space() {
  if (const std::optional<std::size_t> i = focused_change()) toggle_change(*i);
}

void DetailWindow::on_ptree_return() {
  if (const std::optional<std::size_t> i = focused_change()) show_diff_window(working_changes_[*i]);
}

void DetailWindow::on_ptree_double_click(int x, int y) {
  const std::optional<ChangeCell> cell = change_cell_at(x, y);
  // Clicks in the check column already toggle, so a fast pair of them must not open a diff window
  // as well.
  if (!cell || cell->in_check_column) return;
  show_diff_window(working_changes_[cell->i]);
}

void DetailWindow::cmd_select_all() {
  for (ChangeRecord& change : working_changes_) change.selected = true;
  populate_ptree();
}

void DetailWindow::cmd_deselect_all() {
  for (ChangeRecord& change : working_changes_) change.selected = false;
  populate_ptree();
}

// Changes of the other types keep their state, so the type buttons can be combined one after
// another.
void DetailWindow::cmd_type_select(std::string_view target_type, bool state) {
  for (ChangeRecord& change : working_changes_) {
    if (change.type() == target_type) change.selected = state;
  }
  populate_ptree();
}

// The entry is looked up anew, not kept from the constructor. If it is gone, the window closes and
// nothing is stored.
void DetailWindow::cmd_save() {
  FileEntry* info = app_.workspace().registry.file_registry.find(iid_);
  if (info != nullptr) {
    info->changes = std::move(working_changes_);
    // A moved-from vector has no promised content. Cleared, it is surely empty, and the empty
    // checks in change_cell_at and focused_change turn away a late event on rows still shown.
    working_changes_.clear();
    app_.update_single_file_ui(iid_);
    app_.update_check_status();
  }
  destroy_if_open();
  // A failed quiet save is told now that the window is gone.
  if (info != nullptr) app_.save_settings_quietly();
}

// Drops the toggles made since the copy was taken and shows what the registry holds now. If the
// entry is gone, the copy stays as it is.
void DetailWindow::cmd_reset() {
  const FileEntry* info = app_.workspace().registry.file_registry.find(iid_);
  if (info == nullptr) return;
  working_changes_ = deep_copy(info->changes);
  populate_ptree();
}

std::string DetailWindow::show_diff_window(const ChangeRecord& change_data) {
  // The path lies below pop_, so the diff window closes along with this one. Each call opens a new
  // window, also for a change already shown in another.
  const std::string window = pop_ + ".diff" + std::to_string(next_window_number++);
  open_diff_viewer(app_, window, change_data);
  diff_windows_.push_back(window);
  return window;
}

}  // namespace zavrin::ui
