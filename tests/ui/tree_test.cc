// The mod and file tree driven by real button and key events.
#include "runs/registry.h"
#include "ui/detail_window.h"
#include "ui/fonts.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

using tk::Word;

class TreeTest : public SampleWindowTest {
 protected:
  static std::string mod(const std::string& name) { return "MOD|" + name; }

  // A click at `offset` pixels right of the left edge of the row's cell.
  void click_row(const std::string& row, int offset) {
    const Box box = cell_box(w().tree, row);
    click(w().tree, box.x + offset, box.y + box.height / 2);
  }
  std::string counter() { return option(w().lbl_check_status, "-text"); }

  // The x range of the row's expander, as the tree identifies it.
  Span expander(const std::string& row) {
    const Box box = cell_box(w().tree, row);
    Span span;
    for (int x = box.x; x <= box.x + 70; ++x) {
      const std::string element = tk().call({w().tree, "identify", "element", x, box.y + box.height / 2});
      if (element != "Treeitem.indicator") continue;
      if (span.first < 0) span.first = x;
      span.last = x;
    }
    return span;
  }
  bool is_open(const std::string& row) {
    // The tree's own opening stores "true", ours 1.
    return tk().call(
               {"string", "is", "true", "-strict", Word(tk().call({w().tree, "item", row, "-open"}))}) == "1";
  }
  void press_key(const std::string& keysym) { WindowTest::press_key(w().tree, keysym); }
};

TEST_F(TreeTest, AnalysisFillsRowsWithStatusesTagsAndIcons) {
  EXPECT_EQ(children(""), (std::vector<std::string>{mod(kAlpha), mod(kBeta), mod("Empty")}));
  EXPECT_EQ(row_text(mod(kBeta)), std::string("☑ 📦 ") + kBeta);
  EXPECT_EQ(children(mod(kAlpha)),
            (std::vector<std::string>{file(kAlpha, "items.json"), file(kAlpha, "extra/new.json")}));
  struct Row {
    std::string f_id, text, status, tags;
  };
  const Row rows[] = {
      {file(kAlpha, "items.json"), "☑ items.json", "수정됨", "CHANGED"},
      {file(kAlpha, "extra/new.json"), "☑ extra/new.json", "모드에 의해 추가됨", "ADDED_FILE"},
      {file(kBeta, "broken.json"), "☑ broken.json", "읽기 실패", "UNREADABLE"},
      {file(kBeta, "items.json"), "☑ items.json", "삭제/변경 포함", "DELETED"},
      {file(kBeta, "same.json"), "☑ same.json", "-", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row_text(row.f_id), row.text);
    EXPECT_EQ(tk().call({w().tree, "set", row.f_id, "status"}), row.status) << row.f_id;
    EXPECT_EQ(tk().call({w().tree, "item", row.f_id, "-tags"}), row.tags) << row.f_id;
  }
  EXPECT_EQ(tk().call({w().tree, "tag", "configure", "UNREADABLE", "-foreground"}), "#f44336");
  EXPECT_TRUE(children(mod("Empty")).empty());
  EXPECT_EQ(counter(), "적용 대상 파일: 5 / 5");
  EXPECT_EQ(option(w().lbl_status, "-text"), "분석 완료");
}

TEST_F(TreeTest, CheckZoneEndsSeventyPixelsRightOfTheCellsLeftEdge) {
  const std::string f_id = file(kAlpha, "items.json");
  click_row(f_id, 71);
  EXPECT_EQ(entry(f_id).checked_state, "ALL");
  EXPECT_EQ(row_text(f_id), "☑ items.json");
  click_row(f_id, 70);
  EXPECT_EQ(entry(f_id).checked_state, "NONE");
  for (const ChangeRecord& record : entry(f_id).changes) EXPECT_FALSE(record.selected);
  EXPECT_EQ(row_text(f_id), "☐ items.json");
  EXPECT_EQ(row_text(mod(kAlpha)), "▣ 📦 Alpha");
  EXPECT_EQ(counter(), "적용 대상 파일: 4 / 5");
}

TEST_F(TreeTest, DoubleClickInTheCheckZoneTogglesTwice) {
  const std::string f_id = file(kBeta, "same.json");
  const Box box = cell_box(w().tree, f_id);
  double_click(w().tree, box.x + 5, box.y + box.height / 2);
  EXPECT_EQ(entry(f_id).checked_state, "ALL");
  EXPECT_EQ(row_text(f_id), "☑ same.json");
  // The double click opened the file's change window as well.
  ASSERT_NE(app().detail_popup(), nullptr);
  EXPECT_EQ(app().detail_popup()->iid(), f_id);
}

TEST_F(TreeTest, ModRowIconFollowsItsFilesAndAClickSwitchesAllShownFiles) {
  click_row(file(kAlpha, "extra/new.json"), 10);
  EXPECT_EQ(row_text(file(kAlpha, "extra/new.json")), "☐ extra/new.json");
  EXPECT_EQ(row_text(mod(kAlpha)), "▣ 📦 Alpha");
  // A mixed mod is switched off, then on (30 pixels in: right of the
  // expander, inside the check zone).
  click_row(mod(kAlpha), 30);
  EXPECT_EQ(row_text(mod(kAlpha)), "☐ 📦 Alpha");
  EXPECT_EQ(row_text(file(kAlpha, "items.json")), "☐ items.json");
  EXPECT_EQ(entry(file(kAlpha, "items.json")).checked_state, "NONE");
  EXPECT_EQ(counter(), "적용 대상 파일: 3 / 5");
  click_row(mod(kAlpha), 30);
  EXPECT_EQ(row_text(mod(kAlpha)), "☑ 📦 Alpha");
  EXPECT_EQ(row_text(file(kAlpha, "extra/new.json")), "☑ extra/new.json");
  EXPECT_EQ(counter(), "적용 대상 파일: 5 / 5");
  // A mod without file rows stays as it is.
  click_row(mod("Empty"), 10);
  EXPECT_EQ(row_text(mod("Empty")), "☑ 📦 Empty");
}

TEST_F(TreeTest, TheExpanderOnlyOpensAndClosesTheModRow) {
  const Span span = expander(mod(kAlpha));
  ASSERT_GE(span.first, 0) << "the mod row has an expander";
  const Box box = cell_box(w().tree, mod(kAlpha));
  ASSERT_LT(span.last, box.x + 70) << "it lies inside the first 70 pixels";
  const int y = box.y + box.height / 2;
  click(w().tree, (span.first + span.last) / 2, y);
  EXPECT_FALSE(is_open(mod(kAlpha)));
  EXPECT_EQ(row_text(mod(kAlpha)), "☑ 📦 Alpha");
  EXPECT_EQ(entry(file(kAlpha, "items.json")).checked_state, "ALL");
  EXPECT_EQ(counter(), "적용 대상 파일: 5 / 5");
  click(w().tree, span.last, y);
  EXPECT_TRUE(is_open(mod(kAlpha)));
  EXPECT_EQ(counter(), "적용 대상 파일: 5 / 5");
  // Right of the expander the zone switches the mod.
  click(w().tree, span.last + 1, y);
  EXPECT_EQ(row_text(mod(kAlpha)), "☐ 📦 Alpha");
  EXPECT_TRUE(is_open(mod(kAlpha)));
}

TEST_F(TreeTest, DoubleClickInAModsCheckZoneNeverOpensOrClosesIt) {
  const Box box = cell_box(w().tree, mod(kAlpha));
  for (const int offset : {30, 70}) {
    double_click(w().tree, box.x + offset, box.y + box.height / 2);
    EXPECT_TRUE(is_open(mod(kAlpha))) << offset;
    EXPECT_EQ(row_text(mod(kAlpha)), "☑ 📦 Alpha") << "toggled twice, at " << offset;
  }
  // On the name the tree's own double click still opens and closes it.
  double_click(w().tree, box.x + 150, box.y + box.height / 2);
  EXPECT_FALSE(is_open(mod(kAlpha)));
  EXPECT_EQ(app().detail_popup(), nullptr);
}

TEST_F(TreeTest, AfterAnAnalysisTheFirstRowHasTheFocus) {
  EXPECT_EQ(tk().call({w().tree, "focus"}), mod(kAlpha));
  EXPECT_EQ(tk().call({w().tree, "selection"}), mod(kAlpha));
  // The keyboard focus of the main window (the X server's focus is shared
  // with the tests running beside this one).
  EXPECT_EQ(tk().call({"focus", "-lastfor", "."}), w().tree);
}

TEST_F(TreeTest, SpaceTogglesTheFocusedRowAndReturnOpensTheFocusedFile) {
  press_key("space");
  EXPECT_EQ(row_text(mod(kAlpha)), "☐ 📦 Alpha");
  EXPECT_TRUE(is_open(mod(kAlpha))) << "Space does not close the mod";
  EXPECT_EQ(counter(), "적용 대상 파일: 3 / 5");
  // Return on a mod row opens or closes it, as the tree does.
  press_key("Return");
  EXPECT_FALSE(is_open(mod(kAlpha)));
  EXPECT_EQ(app().detail_popup(), nullptr);
  press_key("Return");
  EXPECT_TRUE(is_open(mod(kAlpha)));

  press_key("Down");
  EXPECT_EQ(tk().call({w().tree, "focus"}), file(kAlpha, "items.json"));
  press_key("space");
  EXPECT_EQ(row_text(file(kAlpha, "items.json")), "☑ items.json");
  EXPECT_EQ(row_text(mod(kAlpha)), "▣ 📦 Alpha");
  press_key("Return");
  ASSERT_NE(app().detail_popup(), nullptr);
  EXPECT_EQ(app().detail_popup()->iid(), file(kAlpha, "items.json"));
}

TEST_F(TreeTest, PartialFileBecomesAllOnOneClick) {
  const std::string f_id = file(kAlpha, "items.json");
  FileEntry& changed = *app().workspace().registry.file_registry.find(f_id);
  ASSERT_GE(changed.changes.size(), 2u);
  changed.changes[0].selected = false;
  app().update_single_file_ui(f_id);
  EXPECT_EQ(row_text(f_id), "▣ items.json");
  click_row(f_id, 20);
  EXPECT_EQ(entry(f_id).checked_state, "ALL");
  for (const ChangeRecord& record : entry(f_id).changes) EXPECT_TRUE(record.selected);
}

TEST_F(TreeTest, SearchIsCaseFoldedMatchesModNamesAndDropsModsWithoutFiles) {
  type_search("ITEMS");
  EXPECT_EQ(children(""), (std::vector<std::string>{mod(kAlpha), mod(kBeta)}));
  EXPECT_EQ(tk().call({w().tree, "focus"}), mod(kAlpha)) << "the keyboard starts at the first row again";
  EXPECT_EQ(children(mod(kAlpha)), (std::vector<std::string>{file(kAlpha, "items.json")}));
  EXPECT_EQ(children(mod(kBeta)), (std::vector<std::string>{file(kBeta, "items.json")}));
  type_search("😀");
  EXPECT_EQ(children(""), (std::vector<std::string>{mod(kBeta)}));
  EXPECT_EQ(children(mod(kBeta)).size(), 3u);
  type_search("");
  EXPECT_EQ(children(""), (std::vector<std::string>{mod(kAlpha), mod(kBeta)}));
  EXPECT_EQ(tk().call({w().tree, "item", file(kBeta, "broken.json"), "-tags"}), "UNREADABLE");
  EXPECT_EQ(tk().call({w().tree, "set", file(kBeta, "broken.json"), "status"}), "읽기 실패");
}

TEST_F(TreeTest, SelectAllReachesOnlyTheShownRowsWhileTheCounterCountsAll) {
  tk().call({w().btn_deselect_all, "invoke"});
  EXPECT_EQ(counter(), "적용 대상 파일: 0 / 5");
  EXPECT_EQ(row_text(mod(kBeta)), std::string("☐ 📦 ") + kBeta);
  type_search("items");
  tk().call({w().btn_select_all, "invoke"});
  EXPECT_EQ(counter(), "적용 대상 파일: 2 / 5");
  EXPECT_EQ(entry(file(kBeta, "same.json")).checked_state, "NONE");
  EXPECT_EQ(row_text(mod(kBeta)), std::string("☑ 📦 ") + kBeta);
  // While hidden rows come back, the mod icon describes all of them again.
  type_search("");
  EXPECT_EQ(row_text(mod(kBeta)), std::string("▣ 📦 ") + kBeta);
}

TEST_F(TreeTest, HandlersDoNothingWhileARunHoldsTheLock) {
  const std::string f_id = file(kAlpha, "items.json");
  app().set_ui_lock(true);
  click_row(f_id, 10);
  EXPECT_EQ(entry(f_id).checked_state, "ALL");
  const Box box = cell_box(w().tree, f_id);
  double_click(w().tree, box.x + 200, box.y + box.height / 2);
  EXPECT_EQ(app().detail_popup(), nullptr);
  app().set_ui_lock(false);
}

using LongNameTest = WindowTest;

// A name wider than the name column: the column grows to it, so that the
// horizontal bar reaches its end; when no such row is shown the column is
// back at its own width, stretching.
TEST_F(LongNameTest, TheNameColumnGrowsToTheWidestRowAndTheBarReachesItsEnd) {
  add_sample_workspace(workspace_);
  const std::string rel = "tables/" + std::string(200, 'n') + ".json";
  workspace_.add_mod_file(kAlpha, rel, "{\"a\": 1}");
  open_window();
  analyse();
  const std::string f_id = std::string("FILE|") + kAlpha + "|" + rel;
  const std::string h_sb = tk().call_list({w().tree, "cget", "-xscrollcommand"}).at(0);
  const int view_width = static_cast<int>(tk().call_int({"winfo", "width", w().tree}));

  const Span text = text_span(w().tree, f_id, "#0", row_text(f_id), ui::kMgFont);
  const int inset = text.first - cell_box(w().tree, f_id).x;  // where the text starts in its cell
  EXPECT_GT(text.last, view_width) << "the name is wider than the view";
  EXPECT_EQ(tk().call({w().tree, "column", "#0", "-stretch"}), "0");
  EXPECT_LT(std::stod(tk().call_list({h_sb, "get"}).at(1)), 1.0) << "the bar has something to scroll";

  // Dragged to the bar's far end, the whole name is in view.
  drag_to_end(h_sb);
  EXPECT_EQ(tk().call_list({h_sb, "get"}).at(1), "1.0");
  const Box scrolled = cell_box(w().tree, f_id);
  EXPECT_LT(scrolled.x, 0) << "the view moved";
  EXPECT_LE(scrolled.x + inset + (text.last - text.first), view_width);

  type_search("extra");
  EXPECT_EQ(tk().call({w().tree, "column", "#0", "-stretch"}), "1");
  EXPECT_GE(std::stoi(tk().call({w().tree, "column", "#0", "-width"})), 850);
  EXPECT_EQ(tk().call_list({h_sb, "get"}), (std::vector<std::string>{"0.0", "1.0"}));
  type_search("");
  EXPECT_EQ(tk().call({w().tree, "column", "#0", "-stretch"}), "0");
}

}  // namespace
}  // namespace zavrin::test
