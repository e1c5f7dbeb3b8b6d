// The tree's context menu and the conflict windows, driven by real right
// clicks, pointer moves and key presses. In the sample workspace Alpha and
// Beta both change "a" of items.json, and Beta deletes "new", which Alpha
// adds.
#include <string>
#include <vector>

#include "ui/conflict_windows.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

using Strings = std::vector<std::string>;

// A test right-clicks a row, picks the menu's first entry and reads the new window's list back as
// plain strings, so a whole list can be compared at once.
class ConflictWindowsTest : public SampleWindowTest {
 protected:
  static std::string mod(const std::string& name) { return "MOD|" + name; }
  ui::ConflictWindows& windows() { return app().conflict_windows(); }
  const std::string& menu() { return windows().menu(); }

  // A press and release of the right button in the middle of the row.
  void right_click_row(const std::string& row) {
    const Box box = cell_box(w().tree, row);
    right_click(box.x + 100, box.y + box.height / 2);
  }
  void right_click(int x, int y) {
    // The event carries both positions: the one within the tree tells the row, the one on the
    // screen is what Tk needs to post a menu.
    const long long root_x = tk().call_int({"winfo", "rootx", w().tree}) + x;
    const long long root_y = tk().call_int({"winfo", "rooty", w().tree}) + y;
    for (const char* event : {"<ButtonPress-3>", "<ButtonRelease-3>"}) {
      tk().call({"event", "generate", w().tree, event, "-x", x, "-y", y, "-rootx", root_x, "-rooty", root_y});
    }
    tk().call({"update"});
  }
  bool menu_shown() { return tk().call_int({"winfo", "ismapped", menu()}) == 1; }
  Strings menu_labels() {
    Strings labels;
    const std::string last = tk().call({menu(), "index", "end"});
    // Tk's answer for a menu without entries; std::stoi would throw on it.
    if (last == "none") return labels;
    // The index of the last entry is itself an entry, hence <=: a last index of 0 gives one label.
    for (int i = 0; i <= std::stoi(last); ++i)
      labels.push_back(tk().call({menu(), "entrycget", i, "-label"}));
    return labels;
  }
  // The pointer moves onto the menu's first entry and the button is let go
  // there, as when a user picks it; the new window's list is returned.
  std::string pick_first_entry() {
    // Windows opened earlier may still be there, so only a count one higher proves that this pick
    // opened one.
    const std::size_t before = windows().windows().size();
    const int y = static_cast<int>(tk().call_int({menu(), "yposition", 0})) + 5;
    // A menu follows the pointer only once it has entered it.
    tk().call({"event", "generate", menu(), "<Enter>", "-x", 20, "-y", y});
    // The motion makes the entry active, and the release below invokes whichever entry is active.
    tk().call({"event", "generate", menu(), "<Motion>", "-x", 20, "-y", y});
    tk().call({"event", "generate", menu(), "<ButtonRelease-1>", "-x", 20, "-y", y});
    settle();
    EXPECT_EQ(windows().windows().size(), before + 1) << "the entry opened no window";
    // The failed EXPECT above does not stop the test. The empty name does, through the caller's
    // ASSERT, before an older window's list could be read as the new one.
    if (windows().windows().size() == before) return {};
    return windows().windows().back() + ".frame.list";
  }

  // Every row of a list as "text | value, value, ..." with its children
  // indented below it.
  Strings rows(const std::string& list) {
    // Parents and children end up in one flat list: with two routes of two mods each, rows 0 and 3
    // are the routes, and rows 1, 2, 4 and 5 the mods.
    Strings shown;
    for (const std::string& row : tk().call_list({list, "children", ""})) {
      shown.push_back(row_line(list, row));
      for (const std::string& child : tk().call_list({list, "children", row}))
        shown.push_back("  " + row_line(list, child));
    }
    return shown;
  }
  std::string row_line(const std::string& list, const std::string& row) {
    std::string line = tk().call({list, "item", row, "-text"});
    // The bar goes in front of each value, so an empty value still shows as a gap between bars and
    // a row without values is its bare text.
    for (const std::string& value : tk().call_list({list, "item", row, "-values"})) line += " | " + value;
    return line;
  }
  std::string title(const std::string& list) {
    return tk().call({"wm", "title", tk().call({"winfo", "toplevel", list})});
  }
};

// A std::string, so that it can be joined to the literals below with +.
const std::string kBetaName = kBeta;

TEST_F(ConflictWindowsTest, AFileRowsMenuShowsItsConflictingRoutesWithTheWinner) {
  right_click_row(file(kAlpha, "items.json"));
  ASSERT_TRUE(menu_shown());
  EXPECT_EQ(menu_labels(), Strings{"충돌 보기"});
  // The right click also moves the tree's focus to the row it hit.
  EXPECT_EQ(tk().call({w().tree, "focus"}), file(kAlpha, "items.json"));
  const std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  EXPECT_FALSE(menu_shown());
  EXPECT_EQ(title(list), "충돌 보기: items.json (Alpha)");
  // Deletions are kept (the check box is ticked): Alpha's "new" stays.
  EXPECT_EQ(rows(list), (Strings{
                            "a |  | 1 | 최종: " + kBetaName,
                            "  Alpha | 변경 | 2 | ",
                            "  " + kBetaName + " | 변경 | 1 | ✔ 최종 적용",
                            "new |  | {'k': '값', 'n': [1, 2]} | 최종: Alpha",
                            "  Alpha | 추가 | {'k': '값', 'n': [1, 2]} | ✔ 최종 적용",
                            "  " + kBetaName + " | 삭제 | (없음) | ",
                        }));
}

TEST_F(ConflictWindowsTest, ReopenedAfterAnEditTheWindowShowsTheNewWinner) {
  // Beta's items.json switched off in its check zone, deletions applied.
  const Box box = cell_box(w().tree, file(kBeta, "items.json"));
  click(w().tree, box.x + 10, box.y + box.height / 2);
  ASSERT_EQ(entry(file(kBeta, "items.json")).checked_state, "NONE");
  right_click_row(file(kBeta, "items.json"));
  std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  // With Beta's file off, the route passes to Alpha and shows Alpha's value 2. Beta's row stays in
  // the list but says that its file is excluded.
  EXPECT_EQ(rows(list)[0], "a |  | 2 | 최종: Alpha");
  EXPECT_EQ(rows(list)[2], "  " + kBetaName + " | 변경 | 1 | 파일 제외됨");

  // The second click switches Beta's file on again and the button unticks the keeping of
  // deletions, so Beta's removal of "new" now beats Alpha's addition.
  click(w().tree, box.x + 10, box.y + box.height / 2);
  press_button(w().cb_keep_del);
  ASSERT_EQ(tk().get_var(ui::kKeepDeletedVar), "0");
  right_click_row(file(kBeta, "items.json"));
  list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(rows(list)[3], "new |  | (없음) | 최종: " + kBetaName);
  EXPECT_EQ(rows(list)[5], "  " + kBetaName + " | 삭제 | (없음) | ✔ 최종 적용");
}

TEST_F(ConflictWindowsTest, AModRowsMenuListsTheModsItSharesRoutesWithAndOpensTheShared) {
  right_click_row(mod(kAlpha));
  ASSERT_TRUE(menu_shown());
  EXPECT_EQ(menu_labels(), Strings{"충돌하는 모드"});
  const std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(title(list), "충돌하는 모드: Alpha");
  // The two shared routes are "a" and "new" of items.json.
  EXPECT_EQ(rows(list), Strings{kBetaName + " | 2개"});

  const std::string first = tk().call_list({list, "children", ""}).at(0);
  const Box box = cell_box(list, first);
  double_click(list, box.x + 20, box.y + box.height / 2);
  settle();
  const std::string shared = windows().windows().back() + ".frame.list";
  // Had the double click opened nothing, the last window would still be the list of mods, and the
  // checks below would read that.
  ASSERT_NE(shared, list);
  EXPECT_EQ(title(shared), "겹치는 경로: Alpha · " + kBetaName);
  const Strings shown = rows(shared);
  // Two routes, each with a row of its own and one for either mod: 2 * (1 + 2) = 6. Here the
  // route's text starts with its file, since two mods may share routes in several.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "items.json: a |  | 1 | 최종: " + kBetaName);
  EXPECT_EQ(shown[3], "items.json: new |  | {'k': '값', 'n': [1, 2]} | 최종: Alpha");
}

TEST_F(ConflictWindowsTest, AModWithoutConflictsAndAFileWithoutSaySo) {
  right_click_row(mod("Empty"));
  std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  // A list with nothing to report holds one row that says so, instead of staying blank.
  EXPECT_EQ(rows(list), Strings{"충돌하는 모드가 없습니다."});
  right_click_row(file(kAlpha, "extra/new.json"));
  list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(rows(list), Strings{"충돌하는 경로가 없습니다."});
}

TEST_F(ConflictWindowsTest, TheMenuKeyPostsTheFocusedRowsMenu) {
  // The focus is set without a click, so the key has only the tree's focused row to go by.
  tk().call({w().tree, "focus", mod(kBeta)});
  press_key(w().tree, "Menu");
  ASSERT_TRUE(menu_shown());
  EXPECT_EQ(menu_labels(), Strings{"충돌하는 모드"});
  const std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  // Sharing counts the same from either side: Beta sees Alpha with the same two routes.
  EXPECT_EQ(rows(list), Strings{"Alpha | 2개"});
}

TEST_F(ConflictWindowsTest, TheEmptyAreaHasNoMenuAndAnAnalysisClosesTheWindows) {
  const long long height = tk().call_int({"winfo", "height", w().tree});
  // Five pixels above the tree's lower edge, which relies on the sample's rows not reaching down
  // that far.
  right_click(300, static_cast<int>(height) - 5);
  EXPECT_FALSE(menu_shown());

  right_click_row(file(kAlpha, "items.json"));
  const std::string list = pick_first_entry();
  ASSERT_FALSE(list.empty());
  analyse();
  EXPECT_EQ(tk().call_int({"winfo", "exists", list}), 0);
  // Checked besides the widget, because a name left in this list after its window was destroyed
  // would go unnoticed by the check above.
  EXPECT_TRUE(windows().windows().empty());
}

}  // namespace
}  // namespace zavrin::test
