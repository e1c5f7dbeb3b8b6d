// Mod folders as players leave them: links that loop, folders and files
// nobody may read, names that are not UTF-8, empty files and files nested
// far deeper than any table. The walk must end, every file it cannot read
// must show "읽기 실패", and nothing in the mod folders or the save folder
// may change that the merge does not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "tests/faults/fault_support.h"
#include "tests/support/native_paths.h"
#include "tests/support/special_files.h"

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

// The data files of the hostile mod below: three links among them, where
// links can be made.
std::size_t hostile_files() { return can_make_links() ? 10 : 7; }

// The names that are no text in the hostile mod, each passed over with a
// warning: a data file and a folder, where the file system takes them.
std::size_t passed_over_names() { return names_that_are_no_text().empty() ? 0 : 2; }

// How the warning about a name that is no text begins, for the hostile mod.
std::string passed_over_start(const WorkspaceFixture& fixture) {
  return "이름을 글자로 읽을 수 없어 건너뜁니다: " + (fixture.mods() / u8"M").string();
}

// Beside t.json, which changes an original, every kind of entry the walk
// and the loader must survive.
void fill_hostile_mod(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M"});
  fixture.add_original("t.json", R"({"a": 1})");
  const fs::path mod = fixture.mods() / u8"M";
  fixture.add_mod_file("M", "t.json", R"({"a": 2})");
  if (can_make_links()) {
    fs::create_directory_symlink(u8".", mod / u8"loop");
    fs::create_directory_symlink(u8"..", mod / u8"up");
    fs::create_directory_symlink(u8".", mod / u8"cycle.json");  // a folder link named like a data file
    fs::create_symlink(u8"y.json", mod / u8"x.json");           // two file links pointing at each other
    fs::create_symlink(u8"x.json", mod / u8"y.json");
    fs::create_symlink(u8"nowhere.json", mod / u8"dangling.json");
  }
  // A data file and a folder whose names are no text ("bad\xff.json" and
  // "bad\xc0\xafdir", an overlong "/", here).
  const std::vector<fs::path> bad_names = names_that_are_no_text();
  if (!bad_names.empty()) {
    fs::path bad_file = mod / bad_names[0];
    bad_file += u8".json";
    write_file(bad_file, "{}");
    fs::path bad_folder = mod / bad_names[1];
    bad_folder += u8"dir";
    write_file(bad_folder / u8"inner.json", "{}");
  }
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
  // folders and names that are not UTF-8 are passed over, the names with a
  // warning each.
  Strings rows{
      "FILE|M|deep_array.json [읽기 실패] [UNREADABLE]",
      "FILE|M|deep_object.json [읽기 실패] [UNREADABLE]",
      "FILE|M|empty.json [읽기 실패] [UNREADABLE]",
      "FILE|M|null.json [모드에 의해 추가됨] [ADDED_FILE]",
      "FILE|M|open_deep.json [읽기 실패] [UNREADABLE]",
      "FILE|M|t.json [수정됨] [CHANGED]",
      "FILE|M|folder.json/z.json [모드에 의해 추가됨] [ADDED_FILE]",
  };
  if (can_make_links()) {
    rows.insert(rows.begin(), "FILE|M|dangling.json [읽기 실패] [UNREADABLE]");
    rows.insert(rows.end() - 1, "FILE|M|x.json [읽기 실패] [UNREADABLE]");
    rows.insert(rows.end() - 1, "FILE|M|y.json [읽기 실패] [UNREADABLE]");
  }
  EXPECT_EQ(file_rows(events), rows);
  EXPECT_EQ(outcome.total_files, hostile_files());
  EXPECT_EQ(outcome.unreadable_files, hostile_files() - 3);
  ASSERT_EQ(events.warnings.size(), passed_over_names());
  for (const std::string& warning : events.warnings) {
    EXPECT_EQ(warning.rfind(passed_over_start(fixture), 0), 0u) << warning;
  }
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

  const std::string analysed = "analysed " + std::to_string(hostile_files()) + " files of 1 mod";
  // The two names that are no text, each with its warning, come first,
  // below the mod folder as the paths file names it.
  const std::size_t named = passed_over_names();
  const auto expect_passed_over = [&](const Strings& lines) {
    ASSERT_GE(lines.size(), named);
    const std::string start =
        "zavrin: warning: 이름을 글자로 읽을 수 없어 건너뜁니다: " + native_separators("utility|files|M|bad");
    for (std::size_t i = 0; i < named; ++i) EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
  };

  ProgramRun analysis = run_zavrin(fixture.root(), {"analyze", "--no-save-settings"});
  EXPECT_EQ(analysis.status, 0);
  const Strings analysis_lines = lines_of(analysis.err);
  expect_passed_over(analysis_lines);
  EXPECT_EQ(Strings(analysis_lines.begin() + static_cast<std::ptrdiff_t>(named), analysis_lines.end()),
            Strings{"zavrin: " + analysed + ", " + std::to_string(hostile_files() - 3) +
                    " unreadable; settings not saved"});

  ProgramRun merge = run_zavrin(fixture.root(), {"merge", "--no-save-settings"});
  EXPECT_EQ(merge.status, 0);
  Strings expected;
  Strings not_written{"deep_array.json", "deep_object.json", "empty.json", "null.json", "open_deep.json"};
  if (can_make_links()) {
    not_written.insert(not_written.begin(), "dangling.json");
    not_written.insert(not_written.end(), {"x.json", "y.json"});
  }
  for (const std::string& rel : not_written) {
    expected.push_back("zavrin: warning: not written, nothing of it could be read: " + rel);
  }
  expected.push_back("zavrin: merged 2 files into out, " + std::to_string(not_written.size()) +
                     " not written (" + analysed + "); settings not saved");
  const Strings merge_lines = lines_of(merge.err);
  expect_passed_over(merge_lines);
  EXPECT_EQ(Strings(merge_lines.begin() + static_cast<std::ptrdiff_t>(named), merge_lines.end()), expected);
  EXPECT_EQ(merged_files(fixture.root() / u8"out"),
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
  fs::create_directories(fixture.origin() / u8"folder.json");  // a folder where the original should be
  for (const char* rel : {"empty.json", "deep.json", "folder.json"}) {
    fixture.add_mod_file("M", rel, R"({"from_mod": true})");
    write_file(fixture.root() / u8"out" / io::path_from_utf8(rel), std::string("earlier merge of ") + rel);
  }
  const FolderContents saved_before = folder_contents(fixture.root() / u8"out");

  ProgramRun merge = run_zavrin(fixture.root(), {"merge", "--no-save-settings"});
  EXPECT_EQ(merge.status, 0);
  EXPECT_EQ(
      lines_of(merge.err),
      (Strings{
          "zavrin: warning: not written, nothing of it could be read: deep.json",
          "zavrin: warning: not written, nothing of it could be read: empty.json",
          "zavrin: warning: not written, nothing of it could be read: folder.json",
          "zavrin: merged 0 files into out, 3 not written (analysed 3 files of 1 mod); settings not saved"}));
  EXPECT_EQ(folder_contents(fixture.root() / u8"out"), saved_before);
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
  const fs::path mod = fixture.mods() / u8"M";
  const FolderContents before = folder_contents(mod);
  open_to_everyone(fixture.root());
  fs::permissions(mod / u8"locked", fs::perms::none);
  fs::permissions(mod / u8"secret.json", fs::perms::none);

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
  fs::permissions(mod / u8"locked", fs::perms::owner_all);
  fs::permissions(mod / u8"secret.json", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(folder_contents(mod), before);
}

}  // namespace
}  // namespace zavrin::test
