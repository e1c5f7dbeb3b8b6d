/*
 * Turns the conflicts recorded for the registry into Tk list windows. A menu entry leads to a
 * file's window or a mod's window, and a double click or Return in the mod's window goes on to the
 * routes that two mods share, found through the row order kept in mod_lists_. The windows come
 * from one layout builder, and the two kinds that list routes are filled by one function. Every Tk
 * command made here is noted in commands_, and the destructor deletes them once the widgets that
 * call them are gone.
 */
#include "ui/conflict_windows.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"
#include "ui/app.h"
#include "ui/fonts.h"

namespace zavrin::ui {

using tk::Word;

namespace {

constexpr std::string_view kConflictsGeometry = "1000x600";
constexpr std::string_view kModsGeometry = "500x400";
// A whole replaced item can be long; the row shows its start.
constexpr std::size_t kShownValueLength = 300;

// Any type that is neither an add nor a delete gets the text for a change.
std::string kind_text(std::string_view type) {
  if (type == kChangeAdd) return "추가";
  if (type == kChangeDelete) return "삭제";
  return "변경";
}

// One line of at most kShownValueLength characters.
std::string shown_value(const Value& value) {
  std::string text = ZavrinAnalyzerEngine::quoted_text(value);
  // Each line break byte becomes a space of its own, so "\r\n" shows as two spaces.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::size_t characters = 0;
  // The cut falls just before the first byte of character 301, so a UTF-8 character of several
  // bytes is not split. Text of exactly 300 characters stays whole; the ellipsis comes on top of
  // the 300.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counting the bytes that start a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kShownValueLength) {
      text.resize(i);
      text += "…";
      break;
    }
  }
  return text;
}

// The position of the first mod of that name in tree_data. An unknown name gives tree_data.size(),
// which is no mod's position.
std::uint32_t mod_place(const Registry& registry, const std::string& name) {
  for (std::size_t i = 0; i < registry.tree_data.size(); ++i)
    if (registry.tree_data[i].mod_name == name) return static_cast<std::uint32_t>(i);
  return static_cast<std::uint32_t>(registry.tree_data.size());
}

}  // namespace

// The menu's path is fixed, so one interpreter can hold only one of these objects at a time: Tk
// refuses a second widget under a path in use.
ConflictWindows::ConflictWindows(App& app) : app_(app) {
  menu_ = ".tree_menu";
  app_.tk().call({"menu", menu_, "-tearoff", 0, "-font", kMgFont});
}

// The widgets go before the commands that their buttons and bindings name. The command loop stands
// outside the try, so it still runs when Tk has refused the calls above it.
ConflictWindows::~ConflictWindows() {
  try {
    close_all();
    app_.tk().call({"destroy", menu_});
  } catch (const tk::TclError&) {
    // The interpreter is going away with everything in it.
  }
  for (const std::string& name : commands_) app_.tk().delete_command(name);
}

// Wraps an action as a Tk command that ignores its arguments, and returns the name under which
// widgets call it.
std::string ConflictWindows::command(std::function<void()> action) {
  std::string name = app_.tk().command([action = std::move(action)](const tk::Args&) { action(); });
  commands_.push_back(name);
  return name;
}

bool ConflictWindows::apply_deletions() const {
  // The check box as it stands now, not as the last merge read it.
  return app_.tk().get_var(kKeepDeletedVar) == "0";
}

void ConflictWindows::post_menu(const std::string& row, int root_x, int root_y) {
  const Registry& registry = app_.workspace().registry;
  tk::Interp& tk = app_.tk();
  // One menu widget serves every post, so the entries of the last post have to go first.
  tk.call({menu_, "delete", 0, "end"});
  // A file row is known by its identifier being a key of the registry, a mod row by its "MOD|"
  // prefix. The entries hold the row by value, since they run after this method has returned.
  if (registry.file_registry.contains(row)) {
    tk.call({menu_, "add", "command", "-label", kShowConflictsLabel, "-command",
             command([this, row] { open_file_conflicts(row); })});
  } else if (row.rfind("MOD|", 0) == 0) {
    tk.call({menu_, "add", "command", "-label", kConflictingModsLabel, "-command",
             command([this, row] { open_conflicting_mods(row); })});
  } else {
    return;
  }
  tk.call({"tk_popup", menu_, root_x, root_y});
}

// `headings` needs one text more than `columns`: the first is for "#0", and at() throws when one
// is lacking.
std::string ConflictWindows::open_list_window(const std::string& title,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& headings,
                                              std::string_view hint) {
  tk::Interp& tk = app_.tk();
  // The number only goes up, so a path kept in windows_ or mod_lists_ for a window already closed
  // never matches a later window.
  const std::string top = ".conflicts" + std::to_string(next_window_++);
  tk.call({"toplevel", top});
  tk.set_title(top, title);
  // The column count picks the size: the route lists have three columns and get the large one, the
  // mod list has one and gets the small one.
  tk.call({"wm", "geometry", top, columns.size() > 1 ? kConflictsGeometry : kModsGeometry});
  tk.call({"wm", "transient", top, "."});
  app_.set_window_icon(top);
  // Noted before the contents are built, so close_all still finds the window if a later Tk call
  // throws.
  windows_.push_back(top);

  const std::string bottom = top + ".bottom";
  tk.call({"frame", bottom});
  // Packed before the list: pack hands out space in order, so the button row keeps its height when
  // the window is made small.
  tk.call({"pack", bottom, "-side", "bottom", "-fill", "x", "-padx", 10, "-pady", 8});
  const std::string close = bottom + ".close";
  tk.call({"button", close, "-text", "닫기", "-font", kMgFontBold, "-width", 10, "-command",
           command([tk = &tk, top] {
             tk->call({"destroy", top});
           })});
  tk.call({"pack", close, "-side", "right"});
  if (!hint.empty()) {
    const std::string label = bottom + ".hint";
    tk.call({"label", label, "-text", hint, "-font", kMgFont, "-foreground", "#555555"});
    tk.call({"pack", label, "-side", "left"});
  }

  const std::string frame = top + ".frame";
  tk.call({"frame", frame});
  tk.call({"pack", frame, "-expand", 1, "-fill", "both", "-padx", 10, "-pady", Word::list({"10", "0"})});
  const std::string v_sb = frame + ".v_sb";
  const std::string list = frame + ".list";
  tk.call({"ttk::scrollbar", v_sb, "-orient", "vertical", "-command", Word::list({list, "yview"})});
  tk.call({"pack", v_sb, "-side", "right", "-fill", "y"});
  tk.call({"ttk::treeview", list, "-columns", Word::list(columns), "-selectmode", "browse", "-yscrollcommand",
           Word::list({v_sb, "set"})});
  tk.call({"pack", list, "-side", "left", "-expand", 1, "-fill", "both"});
  tk.call({list, "heading", "#0", "-text", headings.at(0)});
  for (std::size_t i = 0; i < columns.size(); ++i)
    tk.call({list, "heading", columns[i], "-text", headings.at(i + 1)});
  // Tags for the rows of fill_conflicts; the mod list uses neither.
  tk.call({list, "tag", "configure", "winner", "-foreground", "#2e7d32", "-font", kMgFontBold});
  tk.call({list, "tag", "configure", "group", "-font", kMgFontBold});
  // A toplevel's binding also hears keys pressed in the widgets inside it, so Escape works while
  // the list has the focus.
  tk.call({"bind", top, "<KeyPress-Escape>", command([tk = &tk, top] { tk->call({"destroy", top}); })});
  tk.call({"focus", list});
  return list;
}

// Makes one bold row per route with the winning value, and below it one row per mod's change. The
// list must have the columns "kind", "value" and "result".
void ConflictWindows::fill_conflicts(const std::string& list, const std::vector<ConflictView>& views,
                                     bool with_path) {
  tk::Interp& tk = app_.tk();
  tk.call({list, "column", "#0", "-width", 380});
  tk.call({list, "column", "kind", "-width", 70, "-stretch", 0, "-anchor", "center"});
  tk.call({list, "column", "value", "-width", 330});
  tk.call({list, "column", "result", "-width", 160, "-stretch", 0});
  if (views.empty()) {
    tk.call({list, "insert", "", "end", "-text", kNoConflictsText});
    return;
  }
  for (const ConflictView& view : views) {
    const std::string winner_value =
        view.winner_present ? shown_value(view.winner_value) : std::string(kAbsentValueText);
    // Tk answers an insert with the new row's identifier, which the changes below take as their
    // parent.
    const std::string group =
        tk.call({list, "insert", "", "end", "-open", 1, "-text",
                 with_path ? view.rel + ": " + view.route : view.route, "-values",
                 Word::list({"", winner_value, std::string(kWinnerPrefix) + view.winner}), "-tags", "group"});
    for (const ConflictChangeView& change : view.changes) {
      std::string result;
      std::string tags;
      // The first match decides: a change that is unselected in an excluded file shows only the
      // file's text, and one that matches no case leaves the cell empty. When the original stands,
      // no row gets the winner's mark, whatever name the view carries.
      if (!view.original_stands && change.mod_name == view.winner) {
        result = std::string(kWinnerMark);
        tags = "winner";
      } else if (!change.file_takes_part) {
        result = std::string(kFileOffText);
      } else if (!change.selected) {
        result = std::string(kNotSelectedText);
      }
      // A record below the group's route names the rest of its way.
      std::string text = change.mod_name;
      if (change.route != view.route) text += "  " + change.route;
      const std::string value =
          change.type == kChangeDelete ? std::string(kAbsentValueText) : shown_value(change.value);
      tk.call({list, "insert", group, "end", "-text", text, "-values",
               Word::list({kind_text(change.type), value, result}), "-tags", tags});
    }
  }
}

// Returns an empty string and opens nothing when the registry has no such file. A file without
// conflicts still gets a window, with the placeholder row.
std::string ConflictWindows::open_file_conflicts(const std::string& f_id) {
  const Registry& registry = app_.workspace().registry;
  const FileEntry* entry = registry.file_registry.find(f_id);
  if (entry == nullptr) return {};
  std::vector<ConflictView> views;
  if (const PathConflicts* path = registry_conflicts(registry).find(entry->rel)) {
    for (ConflictView& view : path_conflict_views(registry, *path, apply_deletions())) {
      // Conflicts are looked up by relative path, which files of several mods can share; only
      // routes that this file's mod changes are kept.
      const bool mine =
          std::any_of(view.changes.begin(), view.changes.end(),
                      [&](const ConflictChangeView& change) { return change.mod_name == entry->mod; });
      if (mine) views.push_back(std::move(view));
    }
  }
  const std::string list =
      open_list_window(std::string(kConflictsTitlePrefix) + entry->rel + " (" + entry->mod + ")",
                       {"kind", "value", "result"}, {"경로 / 모드", "종류", "값", "결과"}, {});
  fill_conflicts(list, views, /*with_path=*/false);
  return list;
}

std::string ConflictWindows::open_conflicting_mods(const std::string& m_node) {
  const Registry& registry = app_.workspace().registry;
  const std::string name = mod_name_of_row(m_node);
  const std::uint32_t mod = mod_place(registry, name);
  const std::string list =
      open_list_window(std::string(kConflictingModsTitlePrefix) + name, {"routes"},
                       {"모드 (불러오는 순서)", "겹치는 경로"}, "더블클릭: 겹치는 경로 보기");
  tk::Interp& tk = app_.tk();
  tk.call({list, "column", "#0", "-width", 330});
  tk.call({list, "column", "routes", "-width", 120, "-stretch", 0, "-anchor", "center"});
  ModRows rows;
  rows.list = list;
  rows.mod = mod;
  const std::vector<ConflictTable::ModCount> others = registry_conflicts(registry).conflicting_mods(mod);
  if (others.empty()) tk.call({list, "insert", "", "end", "-text", kNoConflictingModsText});
  for (const ConflictTable::ModCount& other : others) {
    tk.call({list, "insert", "", "end", "-text", registry.tree_data.at(other.mod).mod_name, "-values",
             Word::list({std::to_string(other.groups) + std::string(kRoutesSuffix)})});
    // One entry per inserted row, in the same order: a row's index in the list is its index here.
    rows.others.push_back(other.mod);
  }
  const std::string open = app_.tk().command(
      [this, list](const tk::Args& args) { on_mods_double_click(list, std::stoi(args.at(0))); });
  commands_.push_back(open);
  tk.call({"bind", list, "<Double-1>", open + " %y"});
  // Return goes through the double click handler with a point just inside the focused row: a box
  // of "0 25 500 20" gives y = 26. A row scrolled out of view has an empty box, and nothing opens.
  const std::string on_return = app_.tk().command([this, list](const tk::Args&) {
    const std::string row = app_.tk().call({list, "focus"});
    if (row.empty()) return;
    const std::vector<std::string> box = app_.tk().call_list({list, "bbox", row});
    if (box.size() == 4) on_mods_double_click(list, std::stoi(box[1]) + 1);
  });
  commands_.push_back(on_return);
  tk.call({"bind", list, "<KeyPress-Return>", on_return});
  // The handlers look the list up in mod_lists_ when the event comes, so it can be added after
  // they are bound.
  mod_lists_.push_back(std::move(rows));
  return list;
}

void ConflictWindows::on_mods_double_click(const std::string& list, int y) {
  tk::Interp& tk = app_.tk();
  const std::string row = tk.call({list, "identify", "row", 0, y});
  if (row.empty()) return;
  for (const ModRows& rows : mod_lists_) {
    if (rows.list != list) continue;
    const long long index = tk.call_int({list, "index", row});
    // The placeholder row has index 0 while `others` is empty, so it is turned away here.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.others.size()) return;
    open_shared_routes(rows.mod, rows.others[static_cast<std::size_t>(index)]);
    return;
  }
}

// Both numbers are positions in tree_data; at() throws for one out of range. The rows name their
// file, since the shared routes can lie in different files.
std::string ConflictWindows::open_shared_routes(std::uint32_t mod, std::uint32_t other) {
  const Registry& registry = app_.workspace().registry;
  const std::vector<ConflictView> views =
      conflict_views(registry, registry_conflicts(registry).shared_groups(mod, other), apply_deletions());
  const std::string title = std::string(kSharedRoutesTitlePrefix) + registry.tree_data.at(mod).mod_name +
                            " · " + registry.tree_data.at(other).mod_name;
  const std::string list =
      open_list_window(title, {"kind", "value", "result"}, {"파일: 경로 / 모드", "종류", "값", "결과"}, {});
  fill_conflicts(list, views, /*with_path=*/true);
  return list;
}

void ConflictWindows::close_all() {
  tk::Interp& tk = app_.tk();
  // A window closed by its button or Escape stays in windows_, hence the test for existence.
  for (const std::string& top : windows_) {
    if (tk.call_int({"winfo", "exists", top}) != 0) tk.call({"destroy", top});
  }
  windows_.clear();
  // The positions kept here hold only for the tree_data they were read from.
  mod_lists_.clear();
}

}  // namespace zavrin::ui
