// The main window as it opens, its folder rows, its lock and its progress.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "settings/merge_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/special_files.h"
#include "ui/fonts.h"
#include "ui/paths_file_notice.h"
#include "ui/working_folder_notice.h"
#include "window_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

using MainWindowTest = WindowTest;

// No paths file is written before the window opens, so every folder row has to show the unset text
// in red. The last check holds the other side of that: opening alone must not create the file.
TEST_F(MainWindowTest, OpensIdleWithTitleGeometryAndUnsetFolders) {
  open_window();
  EXPECT_EQ(tk().call({"wm", "title", "."}), "Zavrin JSON Analyzer (v1.0 made by Quorvel)");
  EXPECT_EQ(tk().call({"wm", "resizable", "."}), "0 0");
  EXPECT_EQ(tk().call({"winfo", "width", "."}), "1200");
  EXPECT_EQ(tk().call({"winfo", "height", "."}), "950");
  EXPECT_EQ(option(w().lbl_footer, "-text"), "Zavrin JSON Analyzer v1.0 · made by Quorvel");
  EXPECT_EQ(option(w().lbl_status, "-text"), "대기 중...");
  EXPECT_EQ(option(w().lbl_check_status, "-text"), "적용 대상 파일: 0 / 0");
  for (const char* key : {"origin", "utility", "save"}) {
    EXPECT_EQ(option(w().lbls.at(key), "-text"), "미지정") << key;
    EXPECT_EQ(option(w().lbls.at(key), "-foreground"), "#d32f2f") << key;
  }
  EXPECT_EQ(tk().call({"set", ui::kKeepDeletedVar}), "1");
  // The empty string is the id of the tree's invisible root, so this says that the tree has no
  // rows at all.
  EXPECT_TRUE(children("").empty());
  // The shipped icon lies beside the test programs too: a PNG for X11, the
  // .ico on Windows, where the window system itself must hold it.
#ifdef _WIN32
  EXPECT_EQ(fs::path(io::path_from_utf8(app().icon_file())).filename(), fs::path(u8"ZavrinJSONAnalyzer.ico"));
  // Tk gives the frame's handle as hexadecimal text, hence base 16. WM_GETICON answers 0 when the
  // window holds no big icon, so a path that was merely found does not pass this check.
  const HWND frame = reinterpret_cast<HWND>(std::stoull(tk().call({"wm", "frame", "."}), nullptr, 16));
  EXPECT_NE(SendMessageW(frame, WM_GETICON, ICON_BIG, 0), 0);
#else
  EXPECT_EQ(app().icon_image(), "zavrin_icon");
#endif
  EXPECT_FALSE(fs::exists(workspace_.work() / u8"paths_config.ini"));
}

TEST_F(MainWindowTest, FolderRowsShowTheLoadedPathsAndAKoreanPathSurvives) {
  workspace_.write_paths_file(/*with_origin=*/true);
  // The name is full of characters that Tcl treats specially: a space, `[exit]` as a command, `$x`
  // as a variable and a backslash at the end. Put into a script unquoted it would be run or
  // changed instead of shown, so the row's text must equal the path to the byte.
  const fs::path korean = workspace_.root() / u8"저장 폴더 😀 [exit] $x\\";
  // This takes the place of the paths file written two lines above, so that only the save folder
  // differs from the workspace's usual ones.
  write_file(workspace_.work() / u8"paths_config.ini",
             "[LAST_PATHS]\r\norigin = " + workspace_.origin().string() + "\r\nutility = " +
                 workspace_.utility().string() + "\r\nsave = " + korean.string() + "\r\n\r\n");
  open_window();
  EXPECT_EQ(option(w().lbls.at("origin"), "-text"), workspace_.origin().string());
  EXPECT_EQ(option(w().lbls.at("origin"), "-foreground"), "#388e3c");
  EXPECT_EQ(option(w().lbls.at("save"), "-text"), korean.string());
  // Loading the folders also derives the mod folder below the utility folder. The run reads that
  // derived path, so it has to be set without the button being pressed.
  EXPECT_EQ(app().workspace().folders.ini_info.mods_files_dir, (workspace_.utility() / u8"files").string());
}

TEST_F(MainWindowTest, APathsFileWithABrokenLineKeepsTheOtherFoldersAndSaysWhichLineWasLeftOut) {
  write_file(workspace_.work() / u8"paths_config.ini",
             "[LAST_PATHS]\r\norigin = " + workspace_.origin().string() +
                 "\r\nutility 폴더 없음\r\nsave = " + workspace_.save().string() + "\r\n\r\n");
  std::string mapped, save_row;
  // The callback runs while the box is being shown, so it records what the user would see behind
  // it at that moment. Looked up after `open_window` returns, the same values would prove nothing
  // about the order.
  dialogs_.on_show = [&] {
    mapped = tk().call({"winfo", "ismapped", "."});
    save_row = option(w().lbls.at("save"), "-text");
  };
  open_window();
  EXPECT_EQ(option(w().lbls.at("origin"), "-text"), workspace_.origin().string());
  EXPECT_EQ(option(w().lbls.at("utility"), "-text"), "미지정");
  EXPECT_EQ(option(w().lbls.at("save"), "-text"), workspace_.save().string());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0],
            "warning|주의|" + std::string(ui::kPathsLinesSkippedHeading) +
                "\n3번째 줄 (utility 폴더 없음): 구역 머리글도, \"키 = 값\" 줄도, 주석도 아닙니다");
  EXPECT_EQ(mapped, "1") << "the box comes after the window has appeared";
  EXPECT_EQ(save_row, workspace_.save().string());
  // Nothing is written until a folder changes.
  EXPECT_NE(read_file(workspace_.work() / u8"paths_config.ini").find("\r\nutility "), std::string::npos);
}

TEST_F(MainWindowTest, AnUnreadableSettingsFileKeepsItsStandardOutputLineAndShowsNoBox) {
  workspace_.write_paths_file(/*with_origin=*/true);
  write_file(workspace_.work() / u8"merge_settings.json", "{\"A\": ");
  // The line is printed while the window opens, so the capture has to begin before `open_window`.
  testing::internal::CaptureStdout();
  open_window();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("설정 파일 로드 실패: ", 0), 0u) << out;
  // The first line break is also the last character, which means that exactly one line was
  // printed. The front of the list in the next check is read only if that check fails, and so only
  // when the list has an entry.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.shown.front();
}

TEST_F(MainWindowTest, PickDirWritesThePathsFileAndCancelChangesNothing) {
  open_window();
  // Each queued directory answers one chooser. This one is used up by the utility button, so the
  // save button's chooser further down finds none left and counts as cancelled.
  dialogs_.directories = {"/data/유틸 😀"};
  tk().call({w().path_button("utility"), "invoke"});
  EXPECT_EQ(option(w().lbls.at("utility"), "-text"), "/data/유틸 😀");
  EXPECT_EQ(option(w().lbls.at("utility"), "-foreground"), "#388e3c");
  // The mod manager's file is joined below the chosen folder with the
  // system's separator, as every path the program makes.
#ifdef _WIN32
  EXPECT_EQ(app().workspace().folders.ini_info.ini_path, "/data/유틸 😀\\config\\config.ini");
#else
  EXPECT_EQ(app().workspace().folders.ini_info.ini_path, "/data/유틸 😀/config/config.ini");
#endif
  EXPECT_EQ(read_file(workspace_.work() / u8"paths_config.ini"),
            "[LAST_PATHS]\r\norigin = \r\nutility = /data/유틸 😀\r\nsave = \r\n\r\n");

  // Cancelled chooser: nothing changes, the file stays.
  fs::remove(workspace_.work() / u8"paths_config.ini");
  // The paths file was removed just before, so a write of any kind, even of the same contents,
  // would show up as the file coming back.
  tk().call({w().path_button("save"), "invoke"});
  EXPECT_EQ(option(w().lbls.at("save"), "-text"), "미지정");
  EXPECT_FALSE(fs::exists(workspace_.work() / u8"paths_config.ini"));
}

// Three rows cover three cases: `origin` names a folder that is created below, `utility` one that
// never exists, and `save` is empty. The first opens at its own folder and the other two at the
// working directory.
TEST_F(MainWindowTest, TheChooserOpensAtTheRowsFolderWhileItExistsElseAtTheWorkingDirectory) {
  const fs::path gone = workspace_.root() / u8"지워진 폴더";
  write_file(workspace_.work() / u8"paths_config.ini",
             "[LAST_PATHS]\r\norigin = " + workspace_.origin().string() + "\r\nutility = " + gone.string() +
                 "\r\nsave = \r\n");
  fs::create_directories(workspace_.origin());
  open_window();
  // No directory is queued, so each chooser is cancelled and the rows keep their folders. What
  // counts is the folder each chooser was opened at, recorded in the order of the presses.
  for (const char* key : {"origin", "utility", "save"}) tk().call({w().path_button(key), "invoke"});
  EXPECT_EQ(dialogs_.chooser_folders,
            (std::vector<std::string>{workspace_.origin().string(), workspace_.work().string(),
                                      workspace_.work().string()}));
}

// Written verbatim, a line break in a folder would add lines to the paths
// file; the folder is used, but not remembered, and the window says so.
TEST_F(MainWindowTest, AFolderWithALineBreakIsUsedButNotRememberedAndTheWindowSaysSo) {
  workspace_.write_paths_file(/*with_origin=*/true);
  // The old contents are kept to compare with at the end: the file must stay byte for byte as it
  // was, not lose its save line or gain a broken one.
  const std::string before = read_file(workspace_.work() / u8"paths_config.ini");
  open_window();
  const std::string chosen = (workspace_.root() / u8"two\nlines").string();
  dialogs_.directories = {chosen};
  press_button(w().path_button("save"));
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{
                                "choose_directory",
                                "warning|주의|[3. 병합 저장 폴더] 경로에 줄바꿈 문자가 있어 경로 "
                                "파일(paths_config.ini)에 저장하지 않았습니다. 이 폴더는 프로그램을 닫을 "
                                "때까지만 쓰입니다."}));
  // The folder in memory and the row take the new value although the file does not, so a merge in
  // this session goes to the chosen folder.
  EXPECT_EQ(app().workspace().folders.paths.save, chosen);
  EXPECT_EQ(option(w().lbls.at("save"), "-text"), chosen);
  EXPECT_EQ(read_file(workspace_.work() / u8"paths_config.ini"), before);
}

// The working directory inside the chosen original folder: the paths file
// would be written into the game's data.
TEST_F(MainWindowTest, APathsFileThatWouldLieInTheGameDataIsNotWrittenAndTheWindowSaysSo) {
  open_window();
  // The working directory lies below the workspace's root, so choosing the root as the original
  // folder puts `paths_config.ini` inside the game data.
  dialogs_.directories = {workspace_.root().string()};
  press_button(w().path_button("origin"));
  // The chooser is the first entry and the refusal the second. The refusal can only follow the
  // choice, because the overlap depends on the folder just chosen.
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(
      dialogs_.shown[1],
      "error|오류|경로 파일이 원본 Data 폴더 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 "
      "실행해 주세요. (경로 파일: paths_config.ini, 원본 Data 폴더: " +
          workspace_.root().string() + ")");
  EXPECT_FALSE(fs::exists(workspace_.work() / u8"paths_config.ini"));
}

TEST_F(MainWindowTest, ClearOriginForgetsTheFolderAndRewritesTheFile) {
  workspace_.write_paths_file(/*with_origin=*/true);
  open_window();
  tk().call({w().path_button("origin_clear"), "invoke"});
  EXPECT_EQ(option(w().lbls.at("origin"), "-text"), "미지정");
  EXPECT_EQ(option(w().lbls.at("origin"), "-foreground"), "#d32f2f");
  // The key stays in the file with an empty value, and the other two lines are written back
  // unchanged. An empty value is what the next start shows as unset.
  EXPECT_EQ(read_file(workspace_.work() / u8"paths_config.ini"),
            "[LAST_PATHS]\r\norigin = \r\nutility = " + workspace_.utility().string() +
                "\r\nsave = " + workspace_.save().string() + "\r\n\r\n");
}

TEST_F(MainWindowTest, LockDisablesExactlyTheElevenControlsAndUnlockRestoresThem) {
  open_window();
  std::vector<std::string> controls = {w().btn_analyze,      w().btn_merge,         w().btn_select_all,
                                       w().btn_deselect_all, w().btn_save_settings, w().search_entry,
                                       w().cb_keep_del};
  // Seven controls are named above and the map adds four buttons: origin, utility, save and
  // `origin_clear`. The count is asserted so that a button added to the map makes this test fail
  // until someone decides whether the lock covers it.
  for (const auto& [key, button] : w().btn_paths) controls.push_back(button);
  ASSERT_EQ(controls.size(), 11u);
  app().set_ui_lock(true);
  EXPECT_TRUE(app().is_processing());
  for (const std::string& control : controls) EXPECT_EQ(option(control, "-state"), "disabled") << control;
  // The tree stays usable for scrolling.
  EXPECT_NE(tk().call({w().tree, "state"}), "disabled");
  app().set_ui_lock(false);
  EXPECT_FALSE(app().is_processing());
  for (const std::string& control : controls) EXPECT_EQ(option(control, "-state"), "normal") << control;
}

TEST_F(MainWindowTest, ProgressSetsTheMaximumValueAndStatusLine) {
  open_window();
  // The bar takes the counts as they are, 3 as its value and 10 as its maximum, so no percentage
  // is worked out. The text has a slash and an emoji to show that a path reaches the status line
  // unchanged.
  app().update_ui_progress(3, 10, "분석 중: a/😀.json");
  EXPECT_EQ(option(w().prog, "-maximum"), "10");
  EXPECT_EQ(option(w().prog, "-value"), "3");
  EXPECT_EQ(option(w().lbl_status, "-text"), "분석 중: a/😀.json");
}

// The window's text is drawn in a family that has Hangul: the preferred
// one, a known stand-in or whatever family the system says draws Korean.
TEST_F(MainWindowTest, TextIsDrawnInAFamilyThatHasHangul) {
  open_window();
  // `font actual` names the family that Tk really draws with, which can differ from the one asked
  // for when that is not installed.
  const std::string family = tk().call({"font", "actual", ui::kMgFont, "-family"});
  EXPECT_EQ(family,
            ui::choose_font_families(tk().call_list({"font", "families"}), ui::hangul_font_families).text);
  // Asked again on its own, the system's list checks the result itself, where the comparison above
  // only shows that the window followed the chooser function.
  const std::vector<std::string> hangul = ui::hangul_font_families();
  EXPECT_NE(std::find(hangul.begin(), hangul.end(), family), hangul.end())
      << family << " is not among the families the system says draw Korean";
}

// A window started where its two files cannot be saved says so once it
// has appeared, and names the folder: a folder in the place of either
// file, or a working directory the user may not change (Program Files).
struct UnsavableCase {
  // The name becomes the end of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  bool (*make)(const fs::path& work);  // false: cannot be made here
};

class UnsavableWorkingFolderTest : public WindowTest, public ::testing::WithParamInterface<UnsavableCase> {};

TEST_P(UnsavableWorkingFolderTest, IsToldOnceTheWindowHasAppeared) {
  // The obstacle must be in place before the window opens, since the check whose warning is tested
  // runs at the start.
  if (!GetParam().make(workspace_.work())) GTEST_SKIP() << RIGHTS_DO_NOT_KEEP_US_OUT;
  std::string mapped;
  dialogs_.on_show = [&] { mapped = tk().call({"winfo", "ismapped", "."}); };
  open_window();
  // The owner's rights are given back before the first ASSERT. A failed ASSERT leaves the test at
  // once, and a folder still closed to writing could not be cleaned up. The other two cases lose
  // nothing by the added rights.
  fs::permissions(workspace_.work(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // Last in the one box (a folder in the paths file's place is also a paths
  // file that cannot be read, told first).
  const std::string notice = std::string(ui::kWorkingFolderNoticeStart) + workspace_.work().string() +
                             std::string(ui::kWorkingFolderNoticeEnd);
  const std::string& shown = dialogs_.shown[0];
  EXPECT_EQ(shown.rfind("warning|주의|", 0), 0u) << shown;
  // The notice either stands alone or follows another message after a blank line. Both shapes are
  // accepted because one of the three cases also makes the paths file unreadable.
  EXPECT_TRUE(shown == "warning|주의|" + notice || std::string_view(shown).ends_with("\n\n" + notice))
      << shown;
  EXPECT_EQ(mapped, "1") << "the box comes after the window has appeared";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnsavableWorkingFolderTest,
    ::testing::Values(
        UnsavableCase{
            "settings_file_is_a_folder",
            [](const fs::path& work) { return fs::create_directory(work / u8"merge_settings.json"); }},
        UnsavableCase{"paths_file_is_a_folder",
                      [](const fs::path& work) { return fs::create_directory(work / u8"paths_config.ini"); }},
        UnsavableCase{"folder_may_not_be_changed",
                      [](const fs::path& work) {
                        // Taking write rights away means nothing to a user whom they do not bind,
                        // such as root. The false return then becomes a skip instead of a failure.
                        if (!rights_keep_us_out()) return false;
                        fs::permissions(
                            work, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
                        return true;
                      }}),
    [](const ::testing::TestParamInfo<UnsavableCase>& info) { return std::string(info.param.name); });

// The counterpart of the cases above: a settings file that is already there and a folder that can
// be written must not raise the notice.
TEST_F(MainWindowTest, AWorkingFolderThatTakesTheFilesIsNotMentioned) {
  write_file(workspace_.work() / u8"merge_settings.json", "{}");
  open_window();
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainWindowTest, SaveButtonBeforeAnyAnalysisWarnsAndLeavesTheFileAlone) {
  write_file(workspace_.work() / u8"merge_settings.json", "{\"A\": {}}");
  open_window();
  tk().call({w().btn_save_settings, "invoke"});
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0], "warning|주의|" + std::string(kNoAnalysisDataText));
  // Without an analysis there are no selections to save. Writing anyway would replace the user's
  // stored ones, so the file is compared byte for byte.
  EXPECT_EQ(read_file(workspace_.work() / u8"merge_settings.json"), "{\"A\": {}}");
}

TEST_F(MainWindowTest, TheSaveButtonsConfirmationNamesTheFileItWrote) {
  add_sample_workspace(workspace_);
  open_window();
  analyse();
  // With any earlier settings file gone, the one found at the end can only have been written by
  // the button. The boxes of the analysis are cleared for the same reason.
  fs::remove(workspace_.work() / u8"merge_settings.json");
  dialogs_.shown.clear();
  tk().call({w().btn_save_settings, "invoke"});
  // The message names the folder with its links resolved. Only the folder is passed to
  // `canonical`, which fails on a path that does not exist, and the file has just been removed.
  const fs::path written = fs::canonical(workspace_.work()) / u8"merge_settings.json";
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0], "info|" + message_title() + "|" + std::string(kSettingsSavedText) +
                                   "\n\n저장한 파일: " + written.string());
  EXPECT_TRUE(fs::is_regular_file(written));
}

TEST_F(MainWindowTest, AnalysisWithoutUtilityFolderWarnsAndNeverLocks) {
  open_window();
  tk().call({w().btn_analyze, "invoke"});
  // The button's handler has returned by now and nothing was waited for, so a lock taken before
  // the refusal would still be seen here.
  EXPECT_FALSE(app().is_processing());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0], "warning|주의|" + std::string(kUtilityFolderRequiredText));
}

// A plain TEST without the window fixture: the program runs as a child process without a display,
// and this process opens no window.
TEST(WindowProgramTest, WithoutADisplayItSaysSoInOneLineAndFails) {
  if (!windows_are_x11()) GTEST_SKIP() << NO_X11_HERE;
  ChildSetup setup;
  setup.unset_environment = {"DISPLAY"};
  const ProgramRun run = run_program(ZAVRINJSONANALYZER_EXECUTABLE, {}, setup);
  ASSERT_GE(run.status, 0);
  // A status of 128 or more stands for a death by signal, so together with the next check only 1
  // to 127 passes, an orderly failure.
  ASSERT_LT(run.status, 128) << "ended by a signal";
  EXPECT_NE(run.status, 0);
  // This has to come first: for empty text `find` gives npos, and `size() - 1` wraps round to the
  // same value, so the one-line check below would pass with nothing printed.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace
}  // namespace zavrin::test
