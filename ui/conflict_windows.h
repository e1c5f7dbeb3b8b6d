// The tree's context menu and the conflict windows it opens: on a file row
// the routes the file shares with other mods ("충돌 보기"), on a mod row the
// mods it shares routes with ("충돌하는 모드"), and from there the routes two
// mods share. Each window is worked out when it opens, from the selections
// of that moment, and shows copies of what it lists: an analysis or merge
// starting closes them all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/conflict_view.h"

namespace zavrin::ui {

class App;

inline constexpr std::string_view kShowConflictsLabel = "충돌 보기";
inline constexpr std::string_view kConflictingModsLabel = "충돌하는 모드";

inline constexpr std::string_view kConflictsTitlePrefix = "충돌 보기: ";
inline constexpr std::string_view kConflictingModsTitlePrefix = "충돌하는 모드: ";
inline constexpr std::string_view kSharedRoutesTitlePrefix = "겹치는 경로: ";
inline constexpr std::string_view kNoConflictsText = "충돌하는 경로가 없습니다.";
inline constexpr std::string_view kNoConflictingModsText = "충돌하는 모드가 없습니다.";
// The mark of the rows whose mod wrote what the merge keeps.
inline constexpr std::string_view kWinnerMark = "✔ 최종 적용";
inline constexpr std::string_view kWinnerPrefix = "최종: ";
inline constexpr std::string_view kNotSelectedText = "선택 안 됨";
inline constexpr std::string_view kFileOffText = "파일 제외됨";
inline constexpr std::string_view kAbsentValueText = "(없음)";
inline constexpr std::string_view kRoutesSuffix = "개";

class ConflictWindows {
 public:
  explicit ConflictWindows(App& app);
  ~ConflictWindows();
  ConflictWindows(const ConflictWindows&) = delete;
  ConflictWindows& operator=(const ConflictWindows&) = delete;

  // The context menu of a tree row, posted at screen position (x, y); no
  // menu for the heading or the empty area.
  void post_menu(const std::string& row, int root_x, int root_y);

  // Each returns the list widget of the window it opened.
  std::string open_file_conflicts(const std::string& f_id);
  std::string open_conflicting_mods(const std::string& m_node);
  std::string open_shared_routes(std::uint32_t mod, std::uint32_t other);

  void close_all();

  const std::string& menu() const { return menu_; }
  // The toplevels open now, oldest first.
  const std::vector<std::string>& windows() const { return windows_; }

 private:
  struct ModRows {
    std::string list;
    std::uint32_t mod = 0;
    std::vector<std::uint32_t> others;  // by row, in load order
  };

  // A toplevel with a list of `columns` (after "#0") and a close button.
  std::string open_list_window(const std::string& title, const std::vector<std::string>& columns,
                               const std::vector<std::string>& headings, std::string_view hint);
  void fill_conflicts(const std::string& list, const std::vector<ConflictView>& views, bool with_path);
  bool apply_deletions() const;
  void on_mods_double_click(const std::string& list, int y);
  std::string command(std::function<void()> action);

  App& app_;
  std::string menu_;
  std::vector<std::string> windows_;
  std::vector<ModRows> mod_lists_;
  std::vector<std::string> commands_;  // of the menu's entries, replaced at each post
  std::size_t next_window_ = 0;
};

}  // namespace zavrin::ui
