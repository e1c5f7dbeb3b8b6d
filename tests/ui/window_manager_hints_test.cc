// What the window manager reads from the real windows, from the X server:
// every title as UTF-8 of the whole title, also with characters beyond
// U+FFFF (_NET_WM_NAME and WM_NAME), and which window each stays above
// (WM_TRANSIENT_FOR).
#include "engine/utf8.h"
#include "ui/detail_window.h"
#include "ui/tk/dialogs.h"
#include "window_fixture.h"
#include "x_properties.h"

namespace zavrin::test {
namespace {

using tk::Word;

class WindowManagerHintsTest : public WindowTest {
 protected:
  // Both names the window manager reads hold exactly `title`.
  void expect_title(const std::string& window, const std::string& title) {
    const std::string net_wm_name = wrapper_property(tk(), window, "_NET_WM_NAME");
    EXPECT_TRUE(utf8::is_valid_file_utf8(net_wm_name)) << window;
    EXPECT_EQ(net_wm_name, title) << window;
    EXPECT_EQ(wrapper_property(tk(), window, "WM_NAME"), title) << window;
  }

  // The change window of one file of the mod "Skill Rework 🔥", and a diff
  // viewer opened from it.
  ui::DetailWindow& open_fire_file() {
    workspace_.set_mod_list({kFireMod});
    workspace_.add_original(kFireRel, "{\"a\": 1}");
    workspace_.add_mod_file(kFireMod, kFireRel, "{\"a\": 2}");
    workspace_.write_paths_file(/*with_origin=*/true);
    open_window();
    analyse();
    const std::string f_id = std::string("FILE|") + kFireMod + "|" + kFireRel;
    const Box box = cell_box(w().tree, f_id);
    double_click(w().tree, box.x + 200, box.y + box.height / 2);
    EXPECT_NE(app().detail_popup(), nullptr);
    ui::DetailWindow& detail = *app().detail_popup();
    const Box change = cell_box(detail.ptree(), "0", "#3");
    double_click(detail.ptree(), change.x + 20, change.y + change.height / 2);
    EXPECT_EQ(detail.diff_windows().size(), 1u);
    return detail;
  }

  static constexpr const char* kFireMod = "Skill Rework 🔥";
  static constexpr const char* kFireRel = "tables/🔥 불꽃/items.json";
};

TEST_F(WindowManagerHintsTest, MainDetailAndDiffWindowsCarryTheirWholeTitles) {
  ui::DetailWindow& detail = open_fire_file();
  expect_title(".", "Zavrin JSON Analyzer (v1.0 made by Quorvel)");
  const std::string title = std::string("부분 병합 설정: ") + kFireRel + " (" + kFireMod + ")";
  expect_title(detail.pop(), title);
  EXPECT_EQ(tk().call({"wm", "title", detail.pop()}), title);
  expect_title(detail.diff_windows().at(0), "데이터 정밀 비교 - CHANGE");
}

TEST_F(WindowManagerHintsTest, TheChangeWindowStaysAboveTheMainWindowAndAViewerAboveItsChangeWindow) {
  ui::DetailWindow& detail = open_fire_file();
  EXPECT_EQ(tk().call({"wm", "transient", detail.pop()}), ".");
  EXPECT_EQ(transient_for(tk(), detail.pop()), wrapper_id(tk(), "."));
  const std::string& viewer = detail.diff_windows().at(0);
  EXPECT_EQ(tk().call({"wm", "transient", viewer}), detail.pop());
  EXPECT_EQ(transient_for(tk(), viewer), wrapper_id(tk(), detail.pop()));
}

// Tk's own message box, answered from inside its wait.
TEST_F(WindowManagerHintsTest, MessageBoxTitlesReachTheWindowManagerWhole) {
  tk::install_korean_dialog_labels(tk());
  tk::TkDialogs dialogs(tk());
  const std::string title = "Zavrin JSON Analyzer 🔥 v1.0";
  std::string seen;
  const std::string look_and_close = tk().command([&](const tk::Args&) {
    seen = wrapper_property(tk(), ".__tk__messagebox", "_NET_WM_NAME");
    tk().call({".__tk__messagebox.ok", "invoke"});
  });
  tk().call({"after", 0, look_and_close});
  dialogs.show_info(title, "저장했습니다.");
  EXPECT_EQ(seen, title);
}

}  // namespace
}  // namespace zavrin::test
