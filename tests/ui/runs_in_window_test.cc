// The analysis and merge runs started from the window's buttons: the start
// questions and their answers, the lock, the completion boxes, orderly
// failure, and merged files equal to those of `zavrin merge`.

#include <optional>

#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "settings/app_constants.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"
#include "tests/support/zavrin_program.h"
#include "ui/window_events.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

using RunsInWindowTest = WindowTest;

// The fixture records a box as kind, title and text joined by "|", and this builds such an entry
// for an information box, to compare with `dialogs_.shown`.
std::string info(std::string_view text) { return "info|" + message_title() + "|" + std::string(text); }

TEST_F(RunsInWindowTest, ControlsAreLockedFromTheStartUntilTheCompletion) {
  add_sample_workspace(workspace_);
  open_window();
  // Invoking the button returns as soon as its handler does, before the run's results are taken
  // in. That gap is where the locked state can be seen.
  tk().call({w().btn_analyze, "invoke"});
  // Nothing of the run has been handed over yet: the lock comes first.
  EXPECT_TRUE(app().is_processing());
  std::vector<std::string> controls = {w().btn_analyze,      w().btn_merge,         w().btn_select_all,
                                       w().btn_deselect_all, w().btn_save_settings, w().search_entry,
                                       w().cb_keep_del};
  for (const auto& [key, button] : w().btn_paths) controls.push_back(button);
  for (const std::string& control : controls) EXPECT_EQ(option(control, "-state"), "disabled") << control;
  // From here on the window takes in what the run hands over, up to the completion. Each control
  // that was disabled has to be back to normal afterwards, not only the button that was pressed.
  wait_for_run();
  for (const std::string& control : controls) EXPECT_EQ(option(control, "-state"), "normal") << control;
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{info(kAnalysisDoneText)}));
  EXPECT_EQ(option(w().prog, "-value"), "100");
}

// Each file's progress used to run "update idletasks", which redrew the
// whole tree for every file: an analysis of 5,000 files took half a minute
// in the window against one second in zavrin analyze.
TEST_F(RunsInWindowTest, RunProgressDoesNotRedrawTheWindowForEveryFile) {
  open_window();
  // A probe: this idle task sets the variable the first time Tk runs idle tasks. An `update
  // idletasks` anywhere in the progress path would set it too early.
  tk().call({"after", "idle", "set ::zavrin_idle_ran 1"});
  // The test plays the run itself: `progress` passes the values to the hand-over, and `drain`
  // applies them to the widgets here, without the event loop.
  ui::WindowRunEvents events(app());
  events.progress(3, 10, "분석 중: a/😀.json", "a/😀.json");
  app().handover().drain();
  EXPECT_EQ(option(w().prog, "-maximum"), "10");
  EXPECT_EQ(option(w().prog, "-value"), "3");
  EXPECT_EQ(option(w().lbl_status, "-text"), "분석 중: a/😀.json");
  EXPECT_EQ(tk().call({"info", "exists", "::zavrin_idle_ran"}), "0") << "idle tasks ran inside the hand-over";
  settle();
  // The idle task does run once the window settles. Without this check the "0" above could also
  // mean that the probe never worked.
  EXPECT_EQ(tk().call({"info", "exists", "::zavrin_idle_ran"}), "1");
}

TEST_F(RunsInWindowTest, NoOriginQuestionCancelStopsSilently) {
  add_sample_workspace(workspace_, /*with_origin=*/false);
  open_window();
  // Answers are queued and used up one per question, so they have to be set before the button is
  // pressed.
  dialogs_.answers = {tk::Answer::Cancel};
  analyse();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0],
            "question|" + std::string(kOriginQuestionTitle) + "|" + std::string(kOriginQuestionText));
  EXPECT_EQ(dialogs_.question_defaults, (std::vector<tk::Answer>{tk::Answer::Yes}));
  EXPECT_TRUE(children("").empty());
  // Cancel has to stop before anything is read: an empty registry shows that no analysis ran, and
  // the single entry in `shown` that no completion was announced.
  EXPECT_TRUE(app().workspace().registry.file_registry.empty());
}

TEST_F(RunsInWindowTest, NoOriginQuestionNoWithACancelledChooserStopsSilently) {
  add_sample_workspace(workspace_, /*with_origin=*/false);
  open_window();
  dialogs_.answers = {tk::Answer::No};
  analyse();
  // The question and then the chooser, which has no directory queued and so counts as cancelled. A
  // third entry would mean that the run went on without an original folder.
  EXPECT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown.back(), "choose_directory");
  EXPECT_TRUE(app().workspace().registry.file_registry.empty());
}

TEST_F(RunsInWindowTest, NoOriginQuestionNoThenAChosenFolderAnalysesAgainstIt) {
  add_sample_workspace(workspace_, /*with_origin=*/true);
  // The sample was made with an original folder, and only the paths file forgets it. So the
  // question comes up while a real folder is there to choose.
  workspace_.write_paths_file(/*with_origin=*/false);
  open_window();
  dialogs_.answers = {tk::Answer::No};
  dialogs_.directories = {workspace_.origin().string()};
  analyse();
  EXPECT_EQ(option(w().lbls.at("origin"), "-text"), workspace_.origin().string());
  EXPECT_EQ(tk().call({w().tree, "set", "FILE|Alpha|items.json", "status"}), "수정됨");
  EXPECT_EQ(dialogs_.shown.back(), info(kAnalysisDoneText));
}

TEST_F(RunsInWindowTest, NoOriginQuestionYesLetsTheFirstCarrierStandIn) {
  add_sample_workspace(workspace_, /*with_origin=*/false);
  open_window();
  dialogs_.answers = {tk::Answer::Yes};
  analyse();
  // Alpha is the first mod that carries items.json, so its copy takes the place of the original
  // and gets the BASELINE tag. Beta's copy is then compared with Alpha's, which is why it can be
  // reported as deleting something.
  EXPECT_EQ(tk().call({w().tree, "set", "FILE|Alpha|items.json", "status"}), "기준(원본)으로 대체됨");
  EXPECT_EQ(tk().call({w().tree, "item", "FILE|Alpha|items.json", "-tags"}), "BASELINE");
  EXPECT_EQ(tk().call({w().tree, "set", std::string("FILE|") + kBeta + "|items.json", "status"}),
            "삭제/변경 포함");
}

TEST_F(RunsInWindowTest, AFailedAnalysisUnlocksEmptiesTheTreeAndNamesTheFailure) {
  add_sample_workspace(workspace_);
  open_window();
  // The first analysis has to succeed so that there are rows to lose. Removing the mod list then
  // makes the second one fail, and no rows or registry entries of the first may be left to merge
  // from.
  analyse();
  ASSERT_FALSE(children("").empty());
  fs::remove(workspace_.utility() / u8"config" / u8"config.ini");
  dialogs_.shown.clear();
  analyse();
  EXPECT_FALSE(app().is_processing());
  EXPECT_TRUE(children("").empty());
  EXPECT_TRUE(app().workspace().registry.file_registry.empty());
  // The system's reason in Korean, its own words kept.
  EXPECT_EQ(dialogs_.shown,
            std::vector<std::string>{"error|오류|모드 목록 파일을 열 수 없습니다: " +
                                     (workspace_.utility() / u8"config" / u8"config.ini").string() +
                                     ": 파일 또는 폴더가 없습니다 (No such file or directory)"});
  EXPECT_EQ(option(w().lbl_check_status, "-text"), "적용 대상 파일: 0 / 0");
  EXPECT_EQ(option(w().btn_analyze, "-state"), "normal");
}

TEST_F(RunsInWindowTest, MergeRefusesWithoutSaveFolderOrData) {
  add_sample_workspace(workspace_);
  workspace_.write_paths_file(/*with_origin=*/true, /*with_save=*/false);
  open_window();
  // Save folder and data are both missing here, and the save folder is named first. Once it is
  // chosen the same press reaches the next check and reports the missing data.
  merge();
  EXPECT_EQ(dialogs_.shown.back(), "warning|주의|" + std::string(kNoSaveFolderText));
  dialogs_.directories = {workspace_.save().string()};
  tk().call({w().path_button("save"), "invoke"});
  merge();
  EXPECT_EQ(dialogs_.shown.back(), "warning|주의|" + std::string(kNoMergeDataText));
  EXPECT_FALSE(app().is_processing());
}

TEST_F(RunsInWindowTest, SaveFolderOverlappingTheOriginalIsRefusedBeforeAnyQuestion) {
  add_sample_workspace(workspace_);
  open_window();
  analyse();
  dialogs_.shown.clear();
  dialogs_.directories = {workspace_.origin().string()};
  tk().call({w().path_button("save"), "invoke"});
  merge();
  // One entry for the chooser and one for the error. A third would be the question about emptying
  // the folder, which here would be the original data itself.
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[1].rfind("error|오류|", 0), 0u) << dialogs_.shown[1];
  EXPECT_NE(dialogs_.shown[1].find(workspace_.origin().string()), std::string::npos) << dialogs_.shown[1];
  EXPECT_TRUE(fs::exists(workspace_.origin() / u8"items.json"));
}

TEST_F(RunsInWindowTest, SaveFolderThatIsAFileIsAnErrorBeforeAnythingIsLocked) {
  add_sample_workspace(workspace_);
  // A file now stands where the save folder should be. The button has to notice that itself,
  // before a run starts.
  write_file(workspace_.save(), "not a folder");
  open_window();
  analyse();
  dialogs_.shown.clear();
  // The button is invoked directly and nothing is waited for, so the next line sees the state just
  // as the handler left it.
  tk().call({w().btn_merge, "invoke"});
  EXPECT_FALSE(app().is_processing());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].rfind("error|오류|", 0), 0u) << dialogs_.shown[0];
  EXPECT_NE(dialogs_.shown[0].find(workspace_.save().string()), std::string::npos) << dialogs_.shown[0];
}

// The save folder chosen with the folder row's button, through a link or a
// bind mount of the original folder: the merge button shows the refusal
// that zavrin prints, before any question, and nothing is touched.
struct ChosenThroughCase {
  const char* name;
  // True for a bind mount, false for a symbolic link. In neither case does comparing the two paths
  // as text show that they are one folder.
  bool bind_mount;
};

class SaveFolderChosenThroughTest : public RunsInWindowTest,
                                    public ::testing::WithParamInterface<ChosenThroughCase> {};

TEST_P(SaveFolderChosenThroughTest, IsRefusedWithTheCommandsMessage) {
  add_sample_workspace(workspace_);
  const fs::path chosen = workspace_.root() / u8"chosen";
  // Declared outside the branch so that the mount stays in place for the window and for the
  // command after it. The link case leaves it empty.
  std::optional<TestMount> mount;
  if (GetParam().bind_mount) {
    // A bind mount needs an existing folder to be mounted on, while a link can only be made where
    // nothing has that name yet.
    fs::create_directories(chosen);
    mount.emplace(TestMount::bind(workspace_.origin(), chosen));
    if (!mount->ok()) GTEST_SKIP() << mount->refusal();
  } else {
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
    fs::create_directory_symlink(workspace_.origin(), chosen);
  }
  const FolderContents origin_before = folder_contents(workspace_.origin());
  open_window();
  click_analyse();
  dialogs_.shown.clear();
  dialogs_.directories = {chosen.string()};
  // No question should come, but Yes is queued all the same: if one did, the answer would lead on
  // to emptying the folder, and the comparisons below would fail.
  dialogs_.answers = {tk::Answer::Yes};
  press_button(w().path_button("save"));
  click_merge();

  const std::string refusal =
      "병합 저장 폴더가 원본 Data 폴더와 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 "
      "지정해 주세요. (병합 저장 폴더: " +
      chosen.string() + ", 원본 Data 폴더: " + workspace_.origin().string() + ")";
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{"choose_directory", "error|오류|" + refusal}));
  EXPECT_EQ(folder_contents(workspace_.origin()), origin_before);
  EXPECT_EQ(option(w().btn_merge, "-state"), "normal");

  // The command says the same.
  ProgramRun run = run_zavrin(workspace_.work(), {"merge", "--save", chosen.string(), "--clean"});
  // The command gets the same save folder and must refuse with the same sentence, differing only
  // in the program's name in front and the line break at the end.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zavrin: " + refusal + "\n");
  EXPECT_EQ(folder_contents(workspace_.origin()), origin_before);
}

INSTANTIATE_TEST_SUITE_P(LinkAndMount, SaveFolderChosenThroughTest,
                         ::testing::Values(ChosenThroughCase{"link", false},
                                           ChosenThroughCase{"bind_mount", true}),
                         [](const ::testing::TestParamInfo<ChosenThroughCase>& info) {
                           return std::string(info.param.name);
                         });

// A pipe named like a data file used to make the analysis wait for ever
// with every control locked.
TEST_F(RunsInWindowTest, APipeInAModFolderNeitherLocksTheWindowNorStopsTheAnalysis) {
  add_sample_workspace(workspace_);
  if (!have_fifos()) GTEST_SKIP() << NO_FIFOS_HERE;
  ASSERT_TRUE(make_fifo(workspace_.mods() / io::path_from_utf8(kAlpha) / u8"pipe.json"));
  open_window();
  click_analyse();
  EXPECT_FALSE(app().is_processing());
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{info(kAnalysisDoneText)}));
  const std::string row = std::string("FILE|") + kAlpha + "|pipe.json";
  // The pipe keeps its row, marked as failed to read, so the user sees that it was met and left
  // out. The other files are analysed as usual and the bar still reaches 100.
  EXPECT_EQ(tk().call({w().tree, "set", row, "status"}), "읽기 실패");
  EXPECT_EQ(option(w().btn_analyze, "-state"), "normal");
  EXPECT_EQ(option(w().btn_merge, "-state"), "normal");
  EXPECT_EQ(option(w().prog, "-value"), "100");
}

TEST_F(RunsInWindowTest, TheCompletionNamesModsSkippedForTheirNames) {
  add_sample_workspace(workspace_);
  // Both entries have flag 1, so the second is left out for its name: "../origin" would lead out
  // of the mod folder. Alpha is still analysed, as the completion text shows.
  write_file(workspace_.utility() / u8"config" / u8"config.ini",
             "[order]\r\n0 = Alpha\r\n1 = ../origin\r\n[flag]\r\n0 = 1\r\n1 = 1\r\n");
  open_window();
  click_analyse();
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{info(std::string(kAnalysisDoneText) +
                                                           "\n\n폴더 이름으로 쓸 수 없는 이름이라 건너뛴 "
                                                           "모드:\n'../origin'")}));
}

// After a merge the window's analysis compares the save folder's merge
// record with the disk: one more line when something changed since, none
// while the merge is current.
TEST_F(RunsInWindowTest, TheCompletionSaysWhenTheLastMergeIsStale) {
  add_sample_workspace(workspace_);
  open_window();
  click_analyse();
  click_merge();
  dialogs_.shown.clear();
  click_analyse();
  // The first half is the control: right after a merge nothing differs from its record, so the
  // completion has no extra line.
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{info(kAnalysisDoneText)}));

  write_file(workspace_.mods() / io::path_from_utf8(kBeta) / u8"same.json", "{\"x\": 2}");
  // The line before changes one mod file and this one a single merged file, which gives the counts
  // 1 and 1 in the text below.
  write_file(workspace_.save() / u8"items.json", "{}");
  dialogs_.shown.clear();
  click_analyse();
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{
                info(std::string(kAnalysisDoneText) + "\n마지막 병합 이후 변경됨: 입력 1개, 결과 1개")}));
}

TEST_F(RunsInWindowTest, TheCompletionListsPathsMetUnderSeveralSpellings) {
  add_sample_workspace(workspace_);
  // The sample already has extra/new.json, and this path differs from it in case alone. The two
  // count as one file, and the completion lists both spellings.
  workspace_.add_mod_file(kBeta, "Extra/NEW.json", "[{\"id\": 8}]");
  open_window();
  click_analyse();
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{info(std::string(kAnalysisDoneText) +
                                                           "\n\n대소문자만 다르게 쓰여 한 파일로 다룬 경로:\n"
                                                           "extra/new.json, Extra/NEW.json")}));
  // Each mod's row keeps its own spelling.
  EXPECT_EQ(tk().call({w().tree, "exists", std::string("FILE|") + kBeta + "|Extra/NEW.json"}), "1");
}

// Brings the window to the point just before the merge question: the sample is analysed, the save
// folder holds a file and the list of boxes is empty. The tests then queue an answer and merge.
class MergeQuestionTest : public RunsInWindowTest {
 protected:
  void SetUp() override {
    RunsInWindowTest::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so without this line the
    // steps below would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    add_sample_workspace(workspace_);
    // The question is asked because the save folder is not empty. The merge never writes this
    // file, so whether it survives shows which answer was followed.
    write_file(workspace_.save() / u8"old" / u8"stray.json", "{}");
    open_window();
    analyse();
    dialogs_.shown.clear();
  }
  std::string question() {
    return "question|" + message_title() + "|" + folder_question_text(workspace_.save().string());
  }
};

TEST_F(MergeQuestionTest, CancelMergesNothing) {
  dialogs_.answers = {tk::Answer::Cancel};
  merge();
  EXPECT_EQ(dialogs_.shown, (std::vector<std::string>{question()}));
  // One Enter must not empty the folder: Cancel is the focused answer.
  EXPECT_EQ(dialogs_.question_defaults, (std::vector<tk::Answer>{tk::Answer::Cancel}));
  EXPECT_EQ(folder_contents(workspace_.save()).size(), 1u);
}

TEST_F(MergeQuestionTest, NoKeepsWhatIsThereAndMergesOverIt) {
  dialogs_.answers = {tk::Answer::No};
  merge();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[0], question());
  // Only the start is compared, because the completion text goes on with further lines about the
  // settings and the files.
  EXPECT_EQ(dialogs_.shown[1].rfind(info(kMergeDoneText), 0), 0u) << dialogs_.shown[1];
  EXPECT_TRUE(fs::exists(workspace_.save() / u8"old" / u8"stray.json"));
  EXPECT_TRUE(fs::exists(workspace_.save() / u8"items.json"));
  EXPECT_EQ(option(w().lbl_status, "-text"), "병합 저장 완료");
}

TEST_F(MergeQuestionTest, YesEmptiesTheFolderFirst) {
  dialogs_.answers = {tk::Answer::Yes};
  merge();
  EXPECT_FALSE(fs::exists(workspace_.save() / u8"old"));
  // The folder was emptied before the merge wrote into it and not after, or this file would be
  // gone too.
  EXPECT_TRUE(fs::exists(workspace_.save() / u8"items.json"));
  // Nothing of what was emptied away stays, hidden or not.
  EXPECT_EQ(entry_names(workspace_.save()),
            (std::vector<std::string>{".zavrin-merge-record", "extra", "items.json", "same.json"}));
}

// A mod's copy that the analysis read and that "예" took away (the copy
// was a link into the save folder): the completion names it.
TEST_F(MergeQuestionTest, YesThatTakesAwayACopyNamesItInTheCompletion) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  write_file(workspace_.save() / u8"alpha-copy.json", "[{\"id\": 7}]");
  fs::remove(workspace_.mods() / io::path_from_utf8(kAlpha) / u8"extra" / u8"new.json");
  // Alpha's copy becomes a link to a file in the save folder. The old copy is removed first
  // because a link cannot be made over an existing name.
  fs::create_symlink(workspace_.save() / u8"alpha-copy.json",
                     workspace_.mods() / io::path_from_utf8(kAlpha) / u8"extra" / u8"new.json");
  // Analysed again while the link still leads somewhere, so the copy counts as readable. Yes then
  // empties the save folder, the link points to nothing, and the merge loses its input.
  click_analyse();
  dialogs_.shown.clear();
  dialogs_.answers = {tk::Answer::Yes};
  click_merge();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(
      dialogs_.shown[1],
      info(std::string(kMergeDoneText) +
           "\n(현재 설정이 자동으로 백업되었습니다.)\n\n읽을 수 없어 저장하지 않은 파일:\nextra/new.json\n"
           "broken.json\n\n분석한 뒤 읽을 수 없게 되어 병합에 넣지 못한 모드 파일:\nextra/new.json (Alpha)"
           "\n\n파일 2개를 저장했습니다: " +
           workspace_.save().string()));
}

// "예" and then a merge that does not fit on the disk: the folder gets back
// exactly what it held, and the error says so.
TEST_F(MergeQuestionTest, YesThenAFailedMergeLeavesTheFolderAsItWas) {
  // A string of 300 KiB for a disk of 256 KiB: this file cannot fit however the rest is written,
  // so the merge has to fail part of the way.
  workspace_.add_mod_file(kAlpha, "zz/big.json", "{\"s\": \"" + std::string(300 * 1024, 'x') + "\"}");
  fs::remove_all(workspace_.save());
  fs::create_directories(workspace_.save());
  // Whatever the folder held before would only be hidden under the mount, so it is cleared first
  // and the old files are written again afterwards, onto the small disk itself.
  TestMount disk = TestMount::tmpfs(workspace_.save(), 256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.refusal();
  write_file(workspace_.save() / u8"old" / u8"stray.json", "{}");
  // The merge writes a file of this name too, so restoring means bringing back these old bytes,
  // not merely putting back what the merge would not have touched.
  write_file(workspace_.save() / u8"items.json", "old merged");
  const FolderContents before = folder_contents(workspace_.save());
  // The analysis made in SetUp does not know the big file, so a new one is needed before the
  // merge.
  click_analyse();
  dialogs_.shown.clear();
  dialogs_.answers = {tk::Answer::Yes};
  click_merge();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[0], question());
  EXPECT_EQ(dialogs_.shown[1], "error|오류|" + (workspace_.save() / u8"zz" / u8"big.json").string() +
                                   ": 디스크 공간이 부족합니다 (No space left on device)\n"
                                   "병합 저장 폴더는 병합 전 그대로입니다.");
  EXPECT_EQ(folder_contents(workspace_.save()), before);
  // The names are checked apart from the contents, so that a merge record or a folder used for
  // setting the old files aside would be noticed.
  EXPECT_EQ(entry_names(workspace_.save()), (std::vector<std::string>{"items.json", "old"}));
  EXPECT_EQ(option(w().lbl_status, "-text"), "병합 실패");
  disk.unmount();
}

struct MergeCase {
  const char* name;
  bool keep_deleted;
};

class MergeLikeTheCliTest : public RunsInWindowTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeLikeTheCliTest, WrittenFilesEqualThoseOfZavrinMerge) {
  add_sample_workspace(workspace_);
  open_window();
  analyse();
  // Deselect one file so that the selection matters.
  const Box box = cell_box(w().tree, "FILE|Alpha|extra/new.json");
  // The click lands 10 pixels into the row's first cell, halfway down. It leaves two files to
  // save: of the sample's four, broken.json cannot be read and extra/new.json is now deselected.
  click(w().tree, box.x + 10, box.y + box.height / 2);
  // Sets the variable behind the check button, which the merge reads when it starts, so this has
  // to come before `merge`.
  tk().call({"set", ui::kKeepDeletedVar, GetParam().keep_deleted ? "1" : "0"});
  merge();
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  // The completion text, the unread files, then where the written ones went.
  EXPECT_EQ(dialogs_.shown[1],
            info(std::string(kMergeDoneText) +
                 "\n(현재 설정이 자동으로 백업되었습니다.)\n\n읽을 수 없어 저장하지 않은 파일:\nbroken.json"
                 "\n\n파일 2개를 저장했습니다: " +
                 workspace_.save().string()));
  EXPECT_EQ(merged_files(workspace_.save()).size(), 2u);

  // zavrin merge restores the same selections from the settings file the
  // window saved.
  const fs::path cli_work = workspace_.root() / u8"cli";
  fs::create_directories(cli_work);
  // The settings file carries the window's selections over to the command. It is copied into a
  // folder of its own so that the command reads nothing else the window left there.
  fs::copy_file(workspace_.work() / u8"merge_settings.json", cli_work / u8"merge_settings.json");
  std::vector<std::string> args = {"merge",
                                   "--origin",
                                   workspace_.origin().string(),
                                   "--utility",
                                   workspace_.utility().string(),
                                   "--save",
                                   (workspace_.root() / u8"cli_save").string()};
  // The command keeps deleted entries unless told otherwise, so the flag is added in the "applied"
  // case, where the window's variable is "0".
  if (!GetParam().keep_deleted) args.push_back("--apply-deletions");
  ASSERT_EQ(run_zavrin(cli_work, args).status, 0);

  const auto window_files = merged_files(workspace_.save());
  // Compares paths and contents, so a file that only one side wrote fails as well as one that
  // differs.
  EXPECT_EQ(window_files, merged_files(workspace_.root() / u8"cli_save"));
  EXPECT_FALSE(window_files.count("extra/new.json"));
  // Fatal on purpose: `at` below would throw if the file were missing.
  ASSERT_TRUE(window_files.count("items.json"));
  // The key "b" is one that a mod deletes. It is found in the merged file when deletions are kept
  // back, and gone when they are applied, so the two cases cannot pass with the same output.
  const bool b_kept = window_files.at("items.json").find("\"b\"") != std::string::npos;
  EXPECT_EQ(b_kept, GetParam().keep_deleted);
}

INSTANTIATE_TEST_SUITE_P(Deletions, MergeLikeTheCliTest,
                         ::testing::Values(MergeCase{"kept", true}, MergeCase{"applied", false}),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zavrin::test
