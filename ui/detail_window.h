// The change detail window of one file entry: its change records on a
// private working copy, bulk selection, Save / Reset / Cancel, and the diff
// viewers opened from it (its child windows, closed with it).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/registry.h"

namespace zavrin::ui {

class App;

inline constexpr std::string_view DETAIL_TITLE_PREFIX = "부분 병합 설정: ";
inline constexpr std::string_view DETAIL_GEOMETRY = "1100x700";
inline constexpr std::string_view NO_CHANGES_TEXT = "변경 사항이 없습니다.";
inline constexpr std::string_view DIFF_TITLE_PREFIX = "데이터 정밀 비교 - ";
inline constexpr std::string_view DIFF_GEOMETRY = "1100x600";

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
  void cmd_select_all();
  void cmd_deselect_all();
  void cmd_type_select(std::string_view target_type, bool state);
  void cmd_save();
  void cmd_reset();
  // Opens a diff viewer for one change record; returns its window path.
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
  std::string button(const std::string& parent, const std::string& name, const std::string& text);
  std::string command(std::function<void()> action);
  void set_icon(const std::string& window);

  App& app_;
  std::string iid_;
  std::string pop_;
  std::string ptree_;
  std::vector<ChangeRecord> working_changes_;
  std::vector<std::string> commands_;
  std::vector<std::string> buttons_;
  std::vector<std::string> diff_windows_;
};

}  // namespace zavrin::ui
