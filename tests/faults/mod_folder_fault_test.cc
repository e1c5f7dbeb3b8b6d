// Mod folders as players leave them: links that loop, folders and files
// nobody may read, names that are not UTF-8, empty files and files nested
// far deeper than any table. The walk must end, every file it cannot read
// must show "읽기 실패", and nothing in the mod folders or the save folder
// may change that the merge does not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runs/analysis_run.h"
#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr std::size_t kDeep = 100000;

std::string deep_array() { return std::string(kDeep, '[') + std::string(kDeep, ']'); }
std::string deep_object() {
  std::string text;
  for (std::size_t i = 0; i < kDeep; ++i) text += "{\"a\": ";
  return text + "1" + std::string(kDeep, '}');
}

// Beside t.json, which changes an original, every kind of entry the walk
// and the loader must survive.
void fill_hostile_mod(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M"});
  fixture.add_original("t.json", R"({"a": 1})");
  const fs::path mod = fixture.mods() / "M";
  fixture.add_mod_file("M", "t.json", R"({"a": 2})");
  fs::create_directory_symlink(".", mod / "loop");
  fs::create_directory_symlink("..", mod / "up");
  fs::create_directory_symlink(".", mod / "cycle.json");  // a folder link named like a data file
  fs::create_symlink("y.json", mod / "x.json");           // two file links pointing at each other
  fs::create_symlink("x.json", mod / "y.json");
  fs::create_symlink("nowhere.json", mod / "dangling.json");
  fixture.add_mod_file("M", "bad\xff.json", "{}");
  fixture.add_mod_file("M",
                       "bad\xc0\xaf"
                       "dir/inner.json",
                       "{}");  // an overlong "/"
  fixture.add_mod_file("M", "empty.json", "");
  fixture.add_mod_file("M", "deep_array.json", deep_array());
  fixture.add_mod_file("M", "deep_object.json", deep_object());
  fixture.add_mod_file("M", "open_deep.json", std::string(kDeep, '['));
  fixture.add_mod_file("M", "null.json", "null");
  fixture.add_mod_file("M", "folder.json/z.json", R"({"z": 1})");
}

TEST(ModFolderFaults, LinkLoopsBadNamesEmptyAndDeepFilesEndTheAnalysisInOrder) {
  WorkspaceFixture fixture;
  fill_hostile_mod(fixture);
  const FolderContents before = folder_contents(fixture.mods());

  Workspace workspace;
  fixture.configure(workspace);
  RecordingEvents events(&workspace.registry);
  AnalysisOutcome outcome = run_analysis(workspace, events);
  expect_ended_in_order(events, workspace.registry, "finish_analysis ok");
  ASSERT_TRUE(outcome.ok()) << outcome.error;

  // Files of a folder in code-point order, then its sub-folders; links to
  // folders and names that are not UTF-8 are passed over.
  EXPECT_EQ(file_rows(events), (Strings{
                                   "FILE|M|dangling.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|deep_array.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|deep_object.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|empty.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|null.json [모드에 의해 추가됨] [ADDED_FILE]",
                                   "FILE|M|open_deep.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|t.json [수정됨] [CHANGED]",
                                   "FILE|M|x.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|y.json [읽기 실패] [UNREADABLE]",
                                   "FILE|M|folder.json/z.json [모드에 의해 추가됨] [ADDED_FILE]",
                               }));
  EXPECT_EQ(outcome.total_files, 10u);
  EXPECT_EQ(outcome.unreadable_files, 7u);
  EXPECT_EQ(workspace.registry.file_registry.find("FILE|M|empty.json")->changes.size(), 0u);
  EXPECT_EQ(folder_contents(fixture.mods()), before);
}

// What the user of the command sees for the same mod: a summary counting
// the unreadable files, and one warning per path the merge could not write
// because nothing of it could be read.
TEST(ModFolderFaults, TheCommandsCountUnreadableFilesAndNameThePathsNotWritten) {
  WorkspaceFixture fixture;
  fill_hostile_mod(fixture);
  write_paths_file(fixture);
  const FolderContents before = folder_contents(fixture.mods());

  ProgramRun analysis = run_zavrin(fixture.root(), {"analyze", "--no-save-settings"});
  EXPECT_EQ(analysis.status, 0);
  EXPECT_EQ(lines_of(analysis.err),
            Strings{"zavrin: analysed 10 files of 1 mod, 7 unreadable; settings not saved"});

  ProgramRun merge = run_zavrin(fixture.root(), {"merge", "--no-save-settings"});
  EXPECT_EQ(merge.status, 0);
  Strings expected;
  for (const char* rel : {"dangling.json", "deep_array.json", "deep_object.json", "empty.json", "null.json",
                          "open_deep.json", "x.json", "y.json"}) {
    expected.push_back(std::string("zavrin: warning: not written, nothing of it could be read: ") + rel);
  }
  expected.push_back(
      "zavrin: merged 2 files into out, 8 not written (analysed 10 files of 1 mod); settings not saved");
  EXPECT_EQ(lines_of(merge.err), expected);
  EXPECT_EQ(merged_files(fixture.root() / "out"),
            (FolderContents{{"folder.json/z.json", crlf_lines({"{", R"(    "z": 1)", "}"})},
                            {"t.json", crlf_lines({"{", R"(    "a": 2)", "}"})}}));
  EXPECT_EQ(folder_contents(fixture.mods()), before);
}

// Originals that cannot be read are never replaced in the save folder by
// what the mods make of an empty document.
TEST(ModFolderFaults, UnreadableOriginalsLeaveTheirSavedFilesAlone) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"M"});
  write_paths_file(fixture);
  fixture.add_original("empty.json", "");
  fixture.add_original("deep.json", deep_array());
  fs::create_directories(fixture.origin() / "folder.json");  // a folder where the original should be
  for (const char* rel : {"empty.json", "deep.json", "folder.json"}) {
    fixture.add_mod_file("M", rel, R"({"from_mod": true})");
    write_file(fixture.root() / "out" / rel, std::string("earlier merge of ") + rel);
  }
  const FolderContents saved_before = folder_contents(fixture.root() / "out");

  ProgramRun merge = run_zavrin(fixture.root(), {"merge", "--no-save-settings"});
  EXPECT_EQ(merge.status, 0);
  EXPECT_EQ(
      lines_of(merge.err),
      (Strings{
          "zavrin: warning: not written, nothing of it could be read: deep.json",
          "zavrin: warning: not written, nothing of it could be read: empty.json",
          "zavrin: warning: not written, nothing of it could be read: folder.json",
          "zavrin: merged 0 files into out, 3 not written (analysed 3 files of 1 mod); settings not saved"}));
  EXPECT_EQ(folder_contents(fixture.root() / "out"), saved_before);
}

// Run without root's right to read everything: a folder nobody may list is
// passed over with all below it; a file nobody may read shows "읽기 실패".
TEST(ModFolderFaults, UnreadableFoldersAreSkippedAndUnreadableFilesShown) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root cannot become nobody here: root reads every file";
  WorkspaceFixture fixture;
  fixture.set_mod_list({"M"});
  for (const char* rel : {"a.json", "open/c.json", "secret.json"}) {
    fixture.add_original(rel, R"({"v": 1})");
    fixture.add_mod_file("M", rel, R"({"v": 1})");
  }
  fixture.add_mod_file("M", "locked/b.json", R"({"v": 2})");
  fixture.add_mod_file("M", "locked/deeper/d.json", R"({"v": 2})");
  const fs::path mod = fixture.mods() / "M";
  const FolderContents before = folder_contents(mod);
  open_to_everyone(fixture.root());
  fs::permissions(mod / "locked", fs::perms::none);
  fs::permissions(mod / "secret.json", fs::perms::none);

  std::optional<std::string> report = run_unprivileged([&] {
    Workspace workspace;
    fixture.configure(workspace);
    RecordingEvents events(&workspace.registry);
    AnalysisOptions options;
    options.settings_save = SettingsSave::Skip;
    AnalysisOutcome outcome = run_analysis(workspace, events, options);
    std::string text = events.lines.back() + " total " + std::to_string(outcome.total_files) + "\n";
    for (const std::string& row : file_rows(events)) text += row + "\n";
    return text;
  });
  ASSERT_TRUE(report) << "the unprivileged child failed";
  EXPECT_EQ(*report,
            "finish_analysis ok total 3\n"
            "FILE|M|a.json [-] []\n"
            "FILE|M|secret.json [읽기 실패] [UNREADABLE]\n"
            "FILE|M|open/c.json [-] []\n");
  fs::permissions(mod / "locked", fs::perms::owner_all);
  fs::permissions(mod / "secret.json", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(folder_contents(mod), before);
}

}  // namespace
}  // namespace zavrin::test
