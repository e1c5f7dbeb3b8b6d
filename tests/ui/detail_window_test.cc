// The change detail window and the diff viewer, opened and driven by real
// double clicks and clicks.
#include "ui/detail_window.h"
#include "engine/json_reader.h"
#include "runs/registry.h"
#include "settings/app_constants.h"
#include "settings/merge_settings.h"
#include "ui/display_text.h"
#include "ui/fonts.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Opens the detail window from the main tree and reads its state back through Tk. Edits live in
// the window's working changes until Save carries them to the registry, so the tests look at both
// sides.
class DetailWindowTest : public SampleWindowTest {
 protected:
  // A double click on the name of a main-tree row.
  ui::DetailWindow& open(const std::string& f_id) {
    const Box box = cell_box(w().tree, f_id);
    // 200 pixels in, the click is on the name and clear of the check zone at the row's left edge.
    double_click(w().tree, box.x + 200, box.y + box.height / 2);
    EXPECT_NE(app().detail_popup(), nullptr);
    return *app().detail_popup();
  }
  std::vector<std::string> ptree_rows(ui::DetailWindow& window) {
    std::vector<std::string> rows;
    for (const std::string& row : tk().call_list({window.ptree(), "children", ""})) {
      rows.push_back(tk().call({window.ptree(), "item", row, "-values"}));
    }
    return rows;
  }
  // Columns go by display position: "#1" is the check, "#2" the type and "#3" the detail text.
  void click_cell(ui::DetailWindow& window, const std::string& row, const std::string& column) {
    const Box box = cell_box(window.ptree(), row, column);
    click(window.ptree(), box.x + box.width / 2, box.y + box.height / 2);
  }
  void press(ui::DetailWindow& window, std::size_t button) {
    // Invokes the button directly, so the pointer and the button's place on the screen play no
    // part.
    tk().call({window.buttons().at(button), "invoke"});
  }
  // These are indexes into the window's buttons(), so their order has to match the order in which
  // the window lists them.
  enum Button {
    kSelectAll,
    kDeselectAll,
    kSave,
    kReset,
    kCancel,
    kAddOn,
    kAddOff,
    kChangeOn,
    kChangeOff,
    kDeleteOn,
    kDeleteOff
  };
  std::string text_of(const std::string& text_widget) {
    // A Tk text widget keeps a newline of its own at the end; end-1c leaves it out.
    return tk().call({text_widget, "get", "1.0", "end-1c"});
  }
};

TEST_F(DetailWindowTest, OpensOnTheFileRowWithTitleAndOneRowPerChange) {
  ui::DetailWindow& window = open(file(kAlpha, "items.json"));
  EXPECT_EQ(tk().call({"wm", "title", window.pop()}), "부분 병합 설정: items.json (Alpha)");
  // Two flags, width and height: neither can be changed by the user.
  EXPECT_EQ(tk().call({"wm", "resizable", window.pop()}), "0 0");
  const FileEntry& info = entry(file(kAlpha, "items.json"));
  ASSERT_EQ(info.changes.size(), 2u);
  const std::vector<std::string> rows = ptree_rows(window);
  ASSERT_EQ(rows.size(), 2u);
  // A row's id is the position of its change in the file's list, so "0" goes with changes[0] and
  // "1" with changes[1].
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "check"}), "☑");
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "type"}), info.changes[0].type());
  EXPECT_EQ(tk().call({window.ptree(), "set", "1", "detail"}), info.changes[1].msg());
  EXPECT_EQ(tk().call({window.ptree(), "item", "1", "-tags"}), info.changes[1].type());
}

TEST_F(DetailWindowTest, TypeButtonsKeepTheirColourUnderThePointer) {
  ui::DetailWindow& window = open(file(kAlpha, "items.json"));
  settle();
  struct Case {
    Button button;
    const char* colour;
  };
  // The on and off buttons of one type share its colour, so six buttons need three colours.
  const Case cases[] = {{kAddOn, "#2e7d32"},     {kAddOff, "#2e7d32"},   {kChangeOn, "#1565c0"},
                        {kChangeOff, "#1565c0"}, {kDeleteOn, "#c62828"}, {kDeleteOff, "#c62828"}};
  // Pressed under the pointer: X11 shows a button active from the moment
  // the pointer enters, Windows only while it is held down. Let go after
  // leaving, so that nothing is invoked.
  const auto press_and_leave = [&](const std::string& button, const char* colour) {
    tk().call({"event", "generate", button, "<Enter>"});
    tk().call({"event", "generate", button, "<ButtonPress-1>"});
    EXPECT_EQ(option(button, "-state"), "active") << button;
    EXPECT_EQ(option(button, "-activeforeground"), colour) << button;
    tk().call({"event", "generate", button, "<Leave>"});
    tk().call({"event", "generate", button, "<ButtonRelease-1>"});
    EXPECT_EQ(option(button, "-state"), "normal") << button;
  };
  // Every row with its check, as the change list shows it.
  const auto rows = [&] {
    std::vector<std::string> shown;
    for (const std::string& row : tk().call_list({window.ptree(), "children", ""})) {
      // Asked without an option name, Tk answers with all of the row's options at once, so a
      // change to its check, text or tags would show in the comparison.
      shown.push_back(tk().call({window.ptree(), "item", row}));
    }
    return shown;
  };
  const std::vector<std::string> rows_before = rows();
  for (const Case& c : cases) {
    const std::string& button = window.buttons().at(c.button);
    EXPECT_EQ(option(button, "-foreground"), c.colour) << button;
    press_and_leave(button, c.colour);
  }
  EXPECT_EQ(rows(), rows_before) << "no button was invoked";
  // The red check box of the main window too. X11 switches a check box as
  // it is pressed, so there the pointer only enters.
  const std::string kept = tk().call({"set", ui::kKeepDeletedVar});
  if (tk().call({"tk", "windowingsystem"}) == "x11") {
    tk().call({"event", "generate", w().cb_keep_del, "<Enter>"});
    EXPECT_EQ(option(w().cb_keep_del, "-state"), "active");
    EXPECT_EQ(option(w().cb_keep_del, "-activeforeground"), "#c62828");
  } else {
    press_and_leave(w().cb_keep_del, "#c62828");
  }
  // The variable behind the check box is as before, so neither the hovering nor the press switched
  // it.
  EXPECT_EQ(tk().call({"set", ui::kKeepDeletedVar}), kept);
}

TEST_F(DetailWindowTest, FileWithoutChangesShowsThePlaceholderWhoseCheckDoesNothing) {
  ui::DetailWindow& window = open(file(kBeta, "same.json"));
  // The id is asked for, not assumed to be "0", because this row stands for no change.
  const std::vector<std::string> rows = tk().call_list({window.ptree(), "children", ""});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(tk().call_list({window.ptree(), "item", rows[0], "-values"}),
            (std::vector<std::string>{"-", "INFO", "변경 사항이 없습니다."}));
  click_cell(window, rows[0], "#1");
  // The dash stands where a box would be; a toggle would have replaced it with one.
  EXPECT_EQ(tk().call({window.ptree(), "set", rows[0], "check"}), "-");
}

TEST_F(DetailWindowTest, ACopyThatCouldNotBeReadSaysWhyWithLineAndColumn) {
  ui::DetailWindow& window = open(file(kBeta, "broken.json"));
  const std::vector<std::string> rows = tk().call_list({window.ptree(), "children", ""});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(tk().call_list({window.ptree(), "item", rows[0], "-values"}),
            (std::vector<std::string>{"-", "INFO", "읽기 실패: Expecting value (line 1, column 7)"}));
  // Like the empty list, the row is no change: its check does nothing.
  click_cell(window, rows[0], "#1");
  EXPECT_EQ(tk().call({window.ptree(), "set", rows[0], "check"}), "-");
  // Reset fills the list anew, and the reason for the failed reading has to survive that. The
  // row's id is fetched again afterwards; with a single row, the answer of children is that id.
  press(window, kReset);
  EXPECT_EQ(tk().call_list({window.ptree(), "item", tk().call({window.ptree(), "children", ""}), "-values"}),
            (std::vector<std::string>{"-", "INFO", "읽기 실패: Expecting value (line 1, column 7)"}));
}

TEST_F(DetailWindowTest, ToggleTypeButtonsResetSaveAndReopen) {
  const std::string f_id = file(kAlpha, "items.json");
  ui::DetailWindow& window = open(f_id);
  // The click edits the window's working copy alone, which is why Reset can bring the tick back.
  click_cell(window, "0", "#1");
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "check"}), "☐");
  EXPECT_TRUE(entry(f_id).changes[0].selected) << "the registry is untouched until Save";
  press(window, kReset);
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "check"}), "☑");

  // "☐ CHANGE" leaves the ADD record as it was.
  const std::string change_type(window.working_changes()[0].type());
  // The steps below need record 0 to be the CHANGE and record 1 the ADD; with another order they
  // would test the wrong button.
  ASSERT_EQ(change_type, "CHANGE");
  press(window, kChangeOff);
  EXPECT_FALSE(window.working_changes()[0].selected);
  EXPECT_TRUE(window.working_changes()[1].selected);
  // Switching a type off unticks its rows but does not hide them.
  EXPECT_EQ(tk().call_list({window.ptree(), "children", ""}).size(), 2u);
  EXPECT_EQ(tk().call({window.buttons()[kChangeOff], "cget", "-text"}), "☐ CHANGE");

  press(window, kSave);
  // The window object can still be asked after its Tk window is gone.
  EXPECT_FALSE(window.exists());
  // One of the two changes is off and one on, which makes the file PARTIAL; the mod's row takes
  // the same mark from its file.
  EXPECT_EQ(entry(f_id).checked_state, "PARTIAL");
  EXPECT_FALSE(entry(f_id).changes[0].selected);
  EXPECT_EQ(row_text(f_id), "▣ items.json");
  EXPECT_EQ(row_text("MOD|Alpha"), "▣ 📦 Alpha");
  const std::string settings = read_file(workspace_.work() / u8"merge_settings.json");
  EXPECT_NE(settings.find("\"file_check\": \"PARTIAL\""), std::string::npos) << settings;
  // The file keeps each choice under the change's key, so the unticked change is found there as
  // false.
  EXPECT_NE(settings.find("\"" + entry(f_id).changes[0].change_key() + "\": false"), std::string::npos)
      << settings;

  // Reopening shows the registry's state; Cancel discards edits.
  ui::DetailWindow& again = open(f_id);
  EXPECT_EQ(tk().call({again.ptree(), "set", "0", "check"}), "☐");
  // Ticks everything and then cancels, so that an edit which wrongly got through would show as
  // changes[0] being selected again.
  press(again, kSelectAll);
  press(again, kCancel);
  EXPECT_FALSE(again.exists());
  EXPECT_FALSE(entry(f_id).changes[0].selected);
  EXPECT_EQ(dialogs_.shown.size(), 1u) << dialogs_.shown.back();
}

TEST_F(DetailWindowTest, SpaceTogglesReturnOpensTheViewerAndEscapeClosesViewerAndWindow) {
  const std::string f_id = file(kAlpha, "items.json");
  const std::string settings_before = read_file(workspace_.work() / u8"merge_settings.json");
  ui::DetailWindow& window = open(f_id);
  settle();  // the window is mapped, and takes the keyboard
  // Asks for the widget within this window that last had the keyboard, which does not depend on
  // whether the desktop has made the window active.
  EXPECT_EQ(tk().call({"focus", "-lastfor", window.pop()}), window.ptree());
  // This is the tree's own focused row, apart from the keyboard focus: the keys below act on it,
  // and Down moves it from row 0 to row 1.
  EXPECT_EQ(tk().call({window.ptree(), "focus"}), "0");
  press_key(window.ptree(), "space");
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "check"}), "☐");
  press_key(window.ptree(), "Down");
  press_key(window.ptree(), "space");
  EXPECT_EQ(tk().call({window.ptree(), "set", "1", "check"}), "☐");
  EXPECT_TRUE(entry(f_id).changes[1].selected) << "the registry is untouched until Save";
  // A rebuilt list keeps the keyboard's row.
  press(window, kSelectAll);
  EXPECT_EQ(tk().call({window.ptree(), "focus"}), "1");

  press_key(window.ptree(), "Return");
  ASSERT_EQ(window.diff_windows().size(), 1u);
  const std::string viewer = window.diff_windows()[0];
  EXPECT_EQ(tk().call({"wm", "title", viewer}),
            "데이터 정밀 비교 - " + std::string(window.working_changes()[1].type()));
  // Sent to the viewer, so only the viewer closes; the same key sent to the list further down
  // closes the whole window.
  press_key(viewer, "Escape");
  EXPECT_EQ(tk().call({"winfo", "exists", viewer}), "0");
  EXPECT_TRUE(window.exists());

  // Escape is Cancel: the window closes and nothing is written.
  press_key(window.ptree(), "space");
  press_key(window.ptree(), "Escape");
  EXPECT_FALSE(window.exists());
  EXPECT_TRUE(entry(f_id).changes[1].selected);
  EXPECT_EQ(read_file(workspace_.work() / u8"merge_settings.json"), settings_before);
}

TEST_F(DetailWindowTest, SaveThatCannotWriteTheSettingsFileKeepsTheChoiceAndShowsTheErrorOnceClosed) {
  // The tests run as root, which writes anywhere: the file's folder is a
  // file instead.
  const fs::path blocker = workspace_.work() / u8"blocker";
  write_file(blocker, "not a folder");
  app().workspace().settings_file = blocker / u8"merge_settings.json";
  const std::string f_id = file(kAlpha, "items.json");
  ui::DetailWindow& window = open(f_id);
  press(window, kDeselectAll);
  // Boxes from before the save are dropped, so the count below covers the save alone.
  dialogs_.shown.clear();
  // Starts as true, so the test also fails when no box comes up and the callback never runs.
  bool open_during_box = true;
  dialogs_.on_show = [&] { open_during_box = window.exists(); };
  press(window, kSave);

  EXPECT_FALSE(window.exists());
  EXPECT_FALSE(open_during_box) << "the box comes after the window has closed";
  // The failed write does not undo the choice: the registry and the tree's row both show the file
  // switched off.
  EXPECT_EQ(entry(f_id).checked_state, "NONE");
  EXPECT_EQ(row_text(f_id), "☐ items.json");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // The box names the file and the system's reason in Korean, its own
  // words kept.
  EXPECT_EQ(dialogs_.shown[0],
            "error|" + std::string(kErrorTitle) + "|" + std::string(kSettingsSaveErrorPrefix) +
                (blocker / u8"merge_settings.json").string() + ": 폴더가 아닙니다 (Not a directory)");
  EXPECT_EQ(read_file(blocker), "not a folder");
}

TEST_F(DetailWindowTest, OpeningAnotherFileDropsTheFirstWindowsEdits) {
  ui::DetailWindow& first = open(file(kAlpha, "items.json"));
  // Copied before the second file is opened, so the check below needs nothing from the first
  // window's object.
  const std::string first_path = first.pop();
  press(first, kDeselectAll);
  open(file(kBeta, "items.json"));
  EXPECT_EQ(tk().call({"winfo", "exists", first_path}), "0");
  // The first window was never saved, so its cleared ticks did not reach the registry.
  EXPECT_TRUE(entry(file(kAlpha, "items.json")).changes[0].selected);
}

TEST_F(DetailWindowTest, DoubleClickOnATypeCellOpensTheViewerAndOnTheCheckCellTogglesTwice) {
  ui::DetailWindow& window = open(file(kAlpha, "items.json"));
  Box box = cell_box(window.ptree(), "0", "#1");
  // A double click is two clicks on the check, which cancel out: the box ends ticked as it began,
  // and no viewer opens.
  double_click(window.ptree(), box.x + 5, box.y + box.height / 2);
  EXPECT_TRUE(window.diff_windows().empty());
  EXPECT_EQ(tk().call({window.ptree(), "set", "0", "check"}), "☑");

  box = cell_box(window.ptree(), "0", "#2");
  double_click(window.ptree(), box.x + 5, box.y + box.height / 2);
  ASSERT_EQ(window.diff_windows().size(), 1u);
  const std::string viewer = window.diff_windows()[0];
  EXPECT_EQ(tk().call({"wm", "title", viewer}), "데이터 정밀 비교 - CHANGE");
  // The old value stands on the left, the new one on the right.
  EXPECT_EQ(text_of(viewer + ".text_frame.left_text"), "1");
  EXPECT_EQ(text_of(viewer + ".text_frame.right_text"), "2");
  // Disabled makes the text read-only for the user; it can still be read from here.
  EXPECT_EQ(tk().call({viewer + ".text_frame.left_text", "cget", "-state"}), "disabled");
  // The viewers close with their window.
  press(window, kCancel);
  EXPECT_EQ(tk().call({"winfo", "exists", viewer}), "0");
}

Value parse(std::string_view text) {
  ReadResult read = parse_json(text, ReadMode::Strict);
  // EXPECT and not ASSERT, since googletest's fatal checks return without a value and so need a
  // void function.
  EXPECT_TRUE(read.ok()) << text;
  // A member of a local is not moved by itself on return, hence the std::move.
  return std::move(read.value);
}

TEST_F(DetailWindowTest, TheViewersTwoHalvesShareItsWidthEquallyAtAnyWidth) {
  ui::DetailWindow& window = open(file(kAlpha, "items.json"));
  // A long line on the left asks for more room than the right one.
  const ChangeRecord record{ChangeLogEntry(ChangeForm::kMemberChanged, "x",
                                           Value::string(std::string(400, 'o')), Value::string("n")),
                            true};
  // The viewer takes any record, so a made-up one gives the uneven texts without a file that
  // contains them: 400 characters against one.
  const std::string viewer = window.show_diff_window(record);
  auto width = [&](const std::string& widget) {
    return static_cast<int>(tk().call_int({"winfo", "width", widget}));
  };
  for (const char* geometry : {"1100x600", "500x600", "1500x600", "240x300"}) {
    tk().call({"wm", "geometry", viewer, geometry});
    settle();
    const int left = width(viewer + ".text_frame.left_text");
    const int right = width(viewer + ".text_frame.right_text");
    // An odd width cannot be halved: 501 pixels split into 250 and 251, hence the allowance of
    // one.
    EXPECT_LE(std::abs(left - right), 1) << geometry << ": " << left << " vs " << right;
    EXPECT_GE(left + right, width(viewer + ".text_frame") - 1)
        << geometry << ": together they fill the frame";
    // Each caption stands over its half.
    const int caption_left = static_cast<int>(tk().call_int({"winfo", "x", viewer + ".lbl_frame.left"}));
    const int caption_right = static_cast<int>(tk().call_int({"winfo", "x", viewer + ".lbl_frame.right"}));
    const int frame_width = width(viewer + ".lbl_frame");
    EXPECT_LT(caption_left, frame_width / 2) << geometry;
    EXPECT_GE(caption_right, frame_width / 2) << geometry;
  }
  // The last size asked for was 240 wide. That the window really got there shows that the long
  // line did not hold it open, and that the final round measured the narrow case.
  EXPECT_EQ(tk().call({"winfo", "width", viewer}), "240");
}

TEST_F(DetailWindowTest, ViewerTextsForAdditionsDeletionsStringsBooleansAndObjects) {
  ui::DetailWindow& window = open(file(kAlpha, "items.json"));
  struct Case {
    ChangeForm form;
    const char* type;
    const char* old_json;
    const char* new_json;
    std::string left, right;
  };
  // An addition has no old side and a deletion no new one, so the placeholder stands there and the
  // null is not shown. Strings appear bare with their escapes resolved, booleans as True and
  // False, objects indented by four spaces. The brackets in one string would run as a command if
  // the text were ever evaluated as Tcl.
  const Case cases[] = {
      {ChangeForm::kMemberAdded, "ADD", "null", "{\"k\": \"값 😀\", \"n\": [1, 2]}",
       std::string(ui::kNoDataText),
       "{\n    \"k\": \"값 😀\",\n    \"n\": [\n        1,\n        2\n    ]\n}"},
      {ChangeForm::kMemberDeleted, "DELETE", "\"칼 [exit]\"", "null", "칼 [exit]",
       std::string(ui::kNoDataText)},
      {ChangeForm::kMemberChanged, "CHANGE", "\"a\\\\b\"", "\"c\"", "a\\b", "c"},
      {ChangeForm::kValueChanged, "CHANGE", "true", "false", "True", "False"},
  };
  for (const Case& c : cases) {
    const ChangeRecord record{ChangeLogEntry(c.form, "x", parse(c.old_json), parse(c.new_json)), true};
    const std::string viewer = window.show_diff_window(record);
    EXPECT_EQ(tk().call({"wm", "title", viewer}), std::string("데이터 정밀 비교 - ") + c.type);
    EXPECT_EQ(text_of(viewer + ".text_frame.left_text"), c.left) << c.old_json;
    EXPECT_EQ(text_of(viewer + ".text_frame.right_text"), c.right) << c.new_json;
  }
  // The cases above compare with the constant itself, so its wording is pinned down here.
  EXPECT_EQ(std::string(ui::kNoDataText), "\n\n        ( 데이터 없음 / 삭제됨 )");
}

using LongChangeTest = WindowTest;

// A change wider than the detail column: the column grows to it and the
// bar reaches its end.
TEST_F(LongChangeTest, TheDetailColumnGrowsToTheWidestChangeAndTheBarReachesItsEnd) {
  // The list, the files and the paths file are all written before the window opens, so the
  // analysis finds them in place.
  workspace_.set_mod_list({"Long"});
  workspace_.add_original("p.json", "{\"a\": 1, \"b\": 1}");
  workspace_.add_mod_file("Long", "p.json", "{\"a\": \"" + std::string(300, 'v') + "\", \"b\": 2}");
  workspace_.write_paths_file(/*with_origin=*/true);
  open_window();
  analyse();
  const Box row = cell_box(w().tree, "FILE|Long|p.json");
  double_click(w().tree, row.x + 200, row.y + row.height / 2);
  ASSERT_NE(app().detail_popup(), nullptr);
  ui::DetailWindow& window = *app().detail_popup();
  settle();
  const std::string& msg = window.working_changes()[0].msg();
  ASSERT_EQ(window.working_changes()[0].type(), "CHANGE");  // drawn bold
  // Measured in the bold font the row is drawn in, since a plain one would give a different width.
  const Span text = text_span(window.ptree(), "0", "#3", msg, ui::kMgFontBold);
  // The gap between the cell's edge and its text, kept because only the cell's place is read again
  // after scrolling.
  const int inset = text.first - cell_box(window.ptree(), "0", "#3").x;
  const int view_width = static_cast<int>(tk().call_int({"winfo", "width", window.ptree()}));
  // Makes sure that the text runs out of view to begin with; otherwise the scrolling below would
  // prove nothing.
  EXPECT_GT(text.last, view_width);
  // For 300 letters and the words around them, 1500 pixels is five per letter.
  EXPECT_GT(std::stoi(tk().call({window.ptree(), "column", "detail", "-width"})), 1500);

  // The scroll command is the bar's path followed by "set", so its first word names the bar to
  // drag.
  drag_to_end(tk().call_list({window.ptree(), "cget", "-xscrollcommand"}).at(0));
  const Box scrolled = cell_box(window.ptree(), "0", "#3");
  EXPECT_LT(scrolled.x, 0) << "the view moved";
  // The text's end is worked out from the moved cell. With a text 2000 wide, a gap of 4 and a view
  // of 800, the cell must start at -1204 or further left.
  EXPECT_LE(scrolled.x + inset + (text.last - text.first), view_width);
}

}  // namespace
}  // namespace zavrin::test
