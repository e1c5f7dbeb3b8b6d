// The mod and file tree: icons, toggles, bulk selection, search, counter.
//
// The rows are only a view of the registry: every icon is recomputed from
// the entries when a row is inserted or updated. A row's identifier is its
// entry's: m_node names a mod row ("MOD|" + mod), f_id a file row and the
// key of its entry in file_registry.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/unicode_text.h"
#include "runs/registry.h"
#include "ui/app.h"
#include "ui/column_fit.h"
#include "ui/conflict_windows.h"
#include "ui/detail_window.h"

namespace zavrin::ui {

using tk::Word;

namespace {

std::string state_or_all(const FileEntry& entry) {
  return entry.checked_state.empty() ? std::string(kStateAll) : entry.checked_state;
}

}  // namespace

void App::update_check_status() {
  CheckCounts counts;
  {
    // Handed over while an analysis may still add entries.
    std::lock_guard<std::mutex> guard(workspace_.registry.lock);
    counts = count_checked(workspace_.registry.file_registry);
  }
  tk_.call(
      {widgets_.lbl_check_status, "configure", "-text",
       std::string(kCounterPrefix) + std::to_string(counts.applied) + " / " + std::to_string(counts.total)});
}

void App::update_mod_ui(const std::string& m_node) {
  if (tk_.call({widgets_.tree, "exists", m_node}) != "1") return;
  const std::vector<std::string> rows = tk_.call_list({widgets_.tree, "children", m_node});
  if (rows.empty()) return;
  ModIcon icon;
  {
    std::lock_guard<std::mutex> guard(workspace_.registry.lock);
    for (const std::string& f_id : rows) {
      const FileEntry* entry = workspace_.registry.file_registry.find(f_id);
      if (entry == nullptr) continue;
      icon.add(state_or_all(*entry));
    }
  }
  tk_.call({widgets_.tree, "item", m_node, "-text", mod_row_text(icon.icon(), mod_name_of_row(m_node))});
}

void App::update_single_file_ui(const std::string& f_id) {
  FileEntry* entry = workspace_.registry.file_registry.find(f_id);
  if (entry == nullptr) return;
  std::string_view icon;
  if (!entry->changes.empty()) {
    update_entry_state(*entry);
    icon = state_icon(entry->checked_state);
  } else {
    // A file-level choice shows only on or off here.
    icon = entry->checked_state == kStateAll ? kIconAll : kIconNone;
  }
  if (tk_.call({widgets_.tree, "exists", f_id}) != "1") return;
  tk_.call({widgets_.tree, "item", f_id, "-text", file_row_text(icon, entry->rel)});
  const std::string parent = tk_.call({widgets_.tree, "parent", f_id});
  if (!parent.empty()) update_mod_ui(parent);
}

FileEntry* App::set_file_choice(const std::string& f_id, std::string_view state, bool selected) {
  FileEntry* entry = workspace_.registry.file_registry.find(f_id);
  if (entry == nullptr) return nullptr;
  for (ChangeRecord& change : entry->changes) change.selected = selected;
  entry->checked_state = std::string(state);
  return entry;
}

void App::set_all_shown(std::string_view state, bool selected) {
  if (is_processing_) return;
  for (const std::string& m_node : tk_.call_list({widgets_.tree, "children", ""})) {
    for (const std::string& f_id : tk_.call_list({widgets_.tree, "children", m_node})) {
      if (set_file_choice(f_id, state, selected) != nullptr) update_single_file_ui(f_id);
    }
  }
  update_check_status();
}

void App::select_all_files() { set_all_shown(kStateAll, true); }

void App::deselect_all_files() { set_all_shown(kStateNone, false); }

void App::on_search() {
  if (is_processing_) return;
  const std::string query = unicode::lower_case(tk_.get_var(kSearchVar));
  tk_.call_obj({widgets_.tree, "delete", Word(tk_.call_obj({widgets_.tree, "children", ""}))});
  // Thousands of rows go in at every key release: the words all rows share
  // are made once, so Tcl resolves the command and the option names once,
  // and every entry is looked up once.
  const Word tree(widgets_.tree), insert("insert"), end("end"), item("item"), id("-id"), text("-text"),
      values("-values"), tags("-tags");
  const Word no_tag = Word::list({});
  std::map<std::string_view, Word> status_words, tag_words;
  auto list_word = [](std::map<std::string_view, Word>& words, const std::string& value) -> const Word& {
    auto found = words.find(value);
    if (found == words.end()) found = words.emplace(value, Word::list({value})).first;
    return found->second;
  };
  const Registry& registry = workspace_.registry;
  struct Match {
    const std::string* f_id;
    const FileEntry* entry;
  };
  std::vector<Match> matched;
  const int indent = tree_indent();
  int widest = 0;  // of the rows shown
  for (const ModGroup& group : registry.tree_data) {
    const std::string m_node = mod_row_id(group.mod_name);
    const bool mod_matches = unicode::lower_case(group.mod_name).find(query) != std::string::npos;
    matched.clear();
    for (const std::string& f_id : group.files) {
      const FileEntry* entry = registry.file_registry.find(f_id);
      if (entry == nullptr) continue;
      if (mod_matches || unicode::lower_case(entry->rel).find(query) != std::string::npos)
        matched.push_back({&f_id, entry});
    }
    if (matched.empty()) continue;
    widest = std::max(widest, mod_row_width(group.mod_name));
    const Word mod_row(m_node);
    tk_.call_obj(
        {tree, insert, "", end, id, mod_row, text, mod_row_text(kIconAll, group.mod_name), "-open", 1});
    // The mod icon of update_mod_ui, from the rows just inserted (each has
    // its entry).
    ModIcon icon;
    for (const Match& match : matched) {
      const std::string state = state_or_all(*match.entry);
      icon.add(state);
      widest = std::max(widest, file_row_width(*match.entry, indent));
      tk_.call_obj({tree, insert, mod_row, end, id, *match.f_id, text,
                    file_row_text(state_icon(state), match.entry->rel), values,
                    list_word(status_words, match.entry->status), tags,
                    match.entry->tag.empty() ? no_tag : list_word(tag_words, match.entry->tag)});
    }
    tk_.call_obj({tree, item, mod_row, text, mod_row_text(icon.icon(), mod_name_of_row(m_node))});
  }
  // The rebuilt rows lost the tree's focus row: the keyboard starts again
  // at the first one (the highlight stays lost).
  const std::vector<std::string> rows = tk_.call_list({widgets_.tree, "children", ""});
  if (!rows.empty()) tk_.call({widgets_.tree, "focus", rows.front()});
  fit_name_column_to(widest);
}

// The texts come from the registry, not from the rows: thousands of calls
// into Tk would cost about as much as the search's rebuild itself.
void App::fit_name_column() {
  const int indent = tree_indent();
  int widest = 0;
  for (const ModGroup& group : workspace_.registry.tree_data) {
    widest = std::max(widest, mod_row_width(group.mod_name));
    for (const std::string& f_id : group.files) {
      if (const FileEntry* entry = workspace_.registry.file_registry.find(f_id))
        widest = std::max(widest, file_row_width(*entry, indent));
    }
  }
  fit_name_column_to(widest);
}

int App::tree_indent() {
  // ttk's own indentation when the theme sets none.
  const std::string indent = tk_.call({"ttk::style", "lookup", "Treeview", "-indent"});
  return indent.empty() ? 20 : std::atoi(indent.c_str());
}

int App::mod_row_width(const std::string& mod) { return text_widths_.width(mod_row_text(kIconAll, mod)); }

// The three icons are about equally wide; the inset of fit_name_column_to
// covers the rest.
int App::file_row_width(const FileEntry& entry, int indent) {
  static const std::string icon_and_blank = std::string(kIconAll) + " ";
  return indent + text_widths_.width(icon_and_blank) + text_widths_.width(entry.rel);
}

void App::fit_name_column_to(int widest) {
  // A row's text starts right of its expander, which takes some 18 pixels
  // in Tk's themes; the rest keeps the end clear of the column's edge.
  constexpr int kTextInset = 40;
  fit_to_widest_row(tk_, ListColumn{widgets_.tree, "#0", kNameColumnWidth, kStatusColumnWidth},
                    widest + kTextInset);
}

bool App::in_check_zone(const std::string& row, int x, int y) {
  // A row without children shows no expander: its place counts as the zone.
  const std::string element = tk_.call({widgets_.tree, "identify", "element", x, y});
  if (std::string_view(element).ends_with("indicator") &&
      !tk_.call_list({widgets_.tree, "children", row}).empty()) {
    return false;
  }
  const std::vector<std::string> box = tk_.call_list({widgets_.tree, "bbox", row, "#0"});
  return box.empty() || x <= std::stoi(box[0]) + 70;
}

void App::on_tree_click(int x, int y) {
  if (is_processing_) return;
  const std::string row = tk_.call({widgets_.tree, "identify", "row", x, y});
  if (row.empty() || !in_check_zone(row, x, y)) return;
  toggle_row(row);
}

void App::toggle_row(const std::string& row) {
  if (std::string_view(row).starts_with("MOD|")) {
    apply_mod_toggle(row);
  } else if (workspace_.registry.file_registry.contains(row)) {
    apply_file_toggle(row);
  }
}

void App::apply_mod_toggle(const std::string& m_node) {
  const std::string text = tk_.call({widgets_.tree, "item", m_node, "-text"});
  const bool on =
      std::string_view(text).starts_with(kIconAll) || std::string_view(text).starts_with(kIconPartial);
  const std::string_view new_state = on ? kStateNone : kStateAll;
  const bool new_selection = new_state == kStateAll;
  for (const std::string& f_id : tk_.call_list({widgets_.tree, "children", m_node})) {
    const FileEntry* entry = set_file_choice(f_id, new_state, new_selection);
    if (entry == nullptr) continue;
    tk_.call({widgets_.tree, "item", f_id, "-text",
              file_row_text(new_selection ? kIconAll : kIconNone, entry->rel)});
  }
  update_mod_ui(m_node);
  update_check_status();
}

void App::apply_file_toggle(const std::string& f_id) {
  const std::string state = state_or_all(*workspace_.registry.file_registry.find(f_id));
  const std::string_view new_state = (state == kStateNone || state == kStatePartial) ? kStateAll : kStateNone;
  set_file_choice(f_id, new_state, new_state == kStateAll);
  update_single_file_ui(f_id);
  update_check_status();
}

tk::Propagation App::on_double_click(int x, int y) {
  if (is_processing_) return tk::Propagation::Continue;
  const std::string iid = tk_.call({widgets_.tree, "identify", "row", 0, y});
  // Both releases of a double click in the check zone have toggled the row;
  // opening or closing it as well would hide what was just switched.
  const tk::Propagation propagation =
      !iid.empty() && in_check_zone(iid, x, y) ? tk::Propagation::Stop : tk::Propagation::Continue;
  // Mod rows, the heading and the empty area open nothing.
  if (workspace_.registry.file_registry.contains(iid)) open_detail_window(iid);
  return propagation;
}

void App::open_detail_window(const std::string& f_id) {
  close_popup_if_open();
  detail_popup_.reset();
  detail_popup_ = std::make_unique<DetailWindow>(*this, f_id);
}

tk::Propagation App::on_tree_space() {
  // The tree's own Space would open or close the row instead.
  if (is_processing_) return tk::Propagation::Stop;
  const std::string row = tk_.call({widgets_.tree, "focus"});
  if (!row.empty()) toggle_row(row);
  return tk::Propagation::Stop;
}

tk::Propagation App::on_tree_return() {
  if (is_processing_) return tk::Propagation::Stop;
  const std::string row = tk_.call({widgets_.tree, "focus"});
  if (!workspace_.registry.file_registry.contains(row)) return tk::Propagation::Continue;
  open_detail_window(row);
  return tk::Propagation::Stop;
}

void App::on_tree_context_menu(int x, int y, int root_x, int root_y) {
  if (is_processing_) return;
  (void)x;
  const std::string row = tk_.call({widgets_.tree, "identify", "row", 0, y});
  if (row.empty()) return;
  // The row the menu is about is the one that looks chosen.
  tk_.call({widgets_.tree, "focus", row});
  tk_.call({widgets_.tree, "selection", "set", Word::list({row})});
  conflict_windows_->post_menu(row, root_x, root_y);
}

tk::Propagation App::on_tree_menu_key() {
  if (is_processing_) return tk::Propagation::Stop;
  const std::string row = tk_.call({widgets_.tree, "focus"});
  if (row.empty()) return tk::Propagation::Stop;
  const std::vector<std::string> box = tk_.call_list({widgets_.tree, "bbox", row});
  if (box.size() != 4) return tk::Propagation::Stop;  // scrolled out of sight
  const long long left = tk_.call_int({"winfo", "rootx", widgets_.tree});
  const long long top = tk_.call_int({"winfo", "rooty", widgets_.tree});
  conflict_windows_->post_menu(row, static_cast<int>(left + std::stoi(box[0]) + 20),
                               static_cast<int>(top + std::stoi(box[1]) + std::stoi(box[3])));
  return tk::Propagation::Stop;
}

void App::focus_first_row() {
  const std::vector<std::string> rows = tk_.call_list({widgets_.tree, "children", ""});
  if (rows.empty()) return;
  tk_.call({widgets_.tree, "focus", rows.front()});
  tk_.call({widgets_.tree, "selection", "set", Word::list({rows.front()})});
  tk_.call({"focus", widgets_.tree});
}

}  // namespace zavrin::ui
