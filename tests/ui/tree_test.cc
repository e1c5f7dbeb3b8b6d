// The mod and file tree driven by real button and key events.
#include "runs/registry.h"
#include "ui/detail_window.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

class TreeTest : public SampleWindowTest {
 protected:
  static std::string mod(const std::string& name) { return "MOD|" + name; }

  // A click at `offset` pixels right of the left edge of the row's cell.
  void click_row(const std::string& row, int offset) {
    const Box box = cell_box(w().tree, row);
    click(w().tree, box.x + offset, box.y + box.height / 2);
  }
  std::string counter() { return option(w().lbl_check_status, "-text"); }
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
  // A mixed mod is switched off, then on.
  click_row(mod(kAlpha), 10);
  EXPECT_EQ(row_text(mod(kAlpha)), "☐ 📦 Alpha");
  EXPECT_EQ(row_text(file(kAlpha, "items.json")), "☐ items.json");
  EXPECT_EQ(entry(file(kAlpha, "items.json")).checked_state, "NONE");
  EXPECT_EQ(counter(), "적용 대상 파일: 3 / 5");
  click_row(mod(kAlpha), 10);
  EXPECT_EQ(row_text(mod(kAlpha)), "☑ 📦 Alpha");
  EXPECT_EQ(row_text(file(kAlpha, "extra/new.json")), "☑ extra/new.json");
  EXPECT_EQ(counter(), "적용 대상 파일: 5 / 5");
  // A mod without file rows stays as it is.
  click_row(mod("Empty"), 10);
  EXPECT_EQ(row_text(mod("Empty")), "☑ 📦 Empty");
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

}  // namespace
}  // namespace zavrin::test
