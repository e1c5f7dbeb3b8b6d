// The change detail window of one file entry: its changes on a private
// working copy, bulk selection, Save / Reset / Cancel, and the diff viewers
// opened from it (diff_viewer.h; its child windows, closed with it).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"

namespace zavrin::ui {

class App;

inline constexpr std::string_view kDetailTitlePrefix = "부분 병합 설정: ";
inline constexpr std::string_view kDetailGeometry = "1100x700";
inline constexpr std::string_view kNoChangesText = "변경 사항이 없습니다.";
// The one row of a copy that could not be read, followed by the reader's
// error (with line and column): "no changes" would hide that the file was
// never looked at.
inline constexpr std::string_view kReadFailedPrefix = "읽기 실패: ";

class DetailWindow {
 public:
  // Opens the window for the registry entry `iid` (which must exist).
  DetailWindow(App& app, std::string iid);
  ~DetailWindow();
  DetailWindow(const DetailWindow&) = delete;
  DetailWindow& operator=(const DetailWindow&) = delete;

  bool exists() const;
  void destroy_if_open();

  void populate_ptree();
  void on_ptree_click(int x, int y);
  void on_ptree_double_click(int x, int y);
  // Space toggles the focused change as a click in its check cell does;
  // Return opens its diff viewer.
  void on_ptree_space();
  void on_ptree_return();
  void cmd_select_all();
  void cmd_deselect_all();
  void cmd_type_select(std::string_view target_type, bool state);
  void cmd_save();
  void cmd_reset();
  // Opens a diff viewer for one change; returns its window path.
  std::string show_diff_window(const ChangeRecord& change_data);

  const std::string& pop() const { return pop_; }
  const std::string& ptree() const { return ptree_; }
  const std::string& iid() const { return iid_; }
  const std::vector<ChangeRecord>& working_changes() const { return working_changes_; }
  // The buttons in creation order: select all, deselect all, save, reset,
  // cancel, then ADD on/off, CHANGE on/off, DELETE on/off.
  const std::vector<std::string>& buttons() const { return buttons_; }
  const std::vector<std::string>& diff_windows() const { return diff_windows_; }

 private:
  // One function per region of the window, top down.
  void open_window(const FileEntry& info);
  void setup_buttons();
  void setup_action_buttons(const std::string& row1);
  void setup_filter_buttons(const std::string& row2);
  void setup_hint();
  void setup_change_list();
  void bind_change_list();
  // The detail column grows to the widest change (column_fit.h), also when
  // the list is laid out anew.
  void fit_detail_column();

  // The change row under the pointer: its position in working_changes_ and
  // whether the pointer is in the check column. Nothing for the heading,
  // the empty area and the placeholder row of an empty list.
  struct ChangeCell {
    std::size_t i;
    bool in_check_column;
  };
  std::optional<ChangeCell> change_cell_at(int x, int y);
  // The position of the list's focus row; nothing for the placeholder.
  std::optional<std::size_t> focused_change();
  void toggle_change(std::size_t i);

  // New Tcl commands, deleted with the window.
  std::string command(std::function<void()> action);
  std::string pointer_command(std::function<void(int x, int y)> handler);
  // For a key binding: the action, and Tk's own handling of the key skipped.
  std::string key_command(std::function<void()> action);

  App& app_;
  std::string iid_;    // iid: the entry's file row identifier, its key in the registry
  std::string pop_;    // pop: the window's toplevel
  std::string ptree_;  // ptree: the list of the working copy's changes
  // The working copy: a deep copy of the entry's changes, the registry's
  // again on Reset, written back on Save.
  std::vector<ChangeRecord> working_changes_;
  std::string read_error_;  // the entry's: why its copy could not be read
  int widest_detail_ = 0;   // pixels, of the widest text of the detail column
  std::vector<std::string> commands_;
  std::vector<std::string> buttons_;
  std::vector<std::string> diff_windows_;
};

}  // namespace zavrin::ui
