// A mod's copy that the analysis read but the merge cannot (changed or gone
// in between): the merge still ends well, but its selected changes are
// missing from the written files, and the user must be told which copies
// those are, after the completion text and the unwritten paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "tests/faults/fault_support.h"
#include "tests/support/special_files.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1", "M2"});
  fixture.add_original("t.json", R"({"a": 1, "b": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 2, "b": 1})");
  fixture.add_mod_file("M2", "t.json", R"({"a": 1, "b": 3})");
  fixture.add_mod_file("M2", "gone.json", R"({"g": 1})");
  write_paths_file(fixture);
}

TEST(UnreadableAtMergeFaults, ACopyThatChangedSinceTheAnalysisIsNamedInTheCompletion) {
  WorkspaceFixture fixture;
  fill(fixture);
  Workspace workspace;
  fixture.configure(workspace);
  workspace.folders.paths.save = (fixture.root() / u8"out").string();
  RecordingEvents analysis_events(&workspace.registry);
  ASSERT_TRUE(run_analysis(workspace, analysis_events, {SettingsSave::Skip}).ok());

  write_file(fixture.mods() / u8"M1" / u8"t.json", "{ being rewritten");
  fs::remove(fixture.mods() / u8"M2" / u8"gone.json");
  RecordingEvents events(&workspace.registry);
  const MergeOutcome outcome = run_merge(workspace, events, {SettingsSave::Skip});
  expect_ended_in_order(events, workspace.registry, "finish_merge ok");
  EXPECT_EQ(outcome.written_paths, std::vector<std::string>{"t.json"});
  EXPECT_EQ(merge_completion_text(outcome),
            "선택된 항목의 정밀 병합이 완료되었습니다."
            "\n\n읽을 수 없어 저장하지 않은 파일:\ngone.json"
            "\n\n분석한 뒤 읽을 수 없게 되어 병합에 넣지 못한 모드 파일:\nt.json (M1)\ngone.json (M2)");
  // M2's change is in, M1's is not.
  EXPECT_EQ(read_file(fixture.root() / u8"out" / u8"t.json"),
            crlf_lines({"{", R"(    "a": 1,)", R"(    "b": 3)", "}"}));
}

// On the command line: the mod's copy is a link into the save folder, so
// emptying the folder first, after the analysis, takes it away.
TEST(UnreadableAtMergeFaults, TheCommandWarnsAboutEachCopyAndStillSucceeds) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  fs::remove(fixture.mods() / u8"M1" / u8"t.json");
  write_file(fixture.root() / u8"out" / u8"m1-copy.json", R"({"a": 2, "b": 1})");
  fs::create_symlink(fixture.root() / u8"out" / u8"m1-copy.json", fixture.mods() / u8"M1" / u8"t.json");
  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--clean"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.err),
            (std::vector<std::string>{
                "zavrin: warning: 분석한 뒤 읽을 수 없게 되어 병합에 넣지 못한 모드 파일: t.json (M1)",
                "zavrin: merged 2 files into out (analysed 3 files of 2 mods); settings saved to "
                "merge_settings.json"}));
  EXPECT_EQ(merged_files(fixture.root() / u8"out"),
            (FolderContents{{"gone.json", crlf_lines({"{", R"(    "g": 1)", "}"})},
                            {"t.json", crlf_lines({"{", R"(    "a": 1,)", R"(    "b": 3)", "}"})}}));
}

}  // namespace
}  // namespace zavrin::test
