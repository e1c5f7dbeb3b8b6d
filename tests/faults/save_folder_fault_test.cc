// A save folder that cannot take the merged files: read-only, a file, or
// gone between the analysis and the merge. The merge must say why on its
// channel (one line on standard error and exit 1, or a failed finish_merge),
// end in order, and leave every file it did not write as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

const std::string kMergedT = crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 2)", "}"});
const std::string kMergedU = crlf_lines({"{", R"(    "c": 2)", "}"});

// One mod changing two originals; the save folder "out" holds older merged
// files and one file of the user's.
void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1"});
  fixture.add_original("t.json", R"({"a": 1, "b": 2})");
  fixture.add_original("sub/u.json", R"({"c": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 5, "b": 2})");
  fixture.add_mod_file("M1", "sub/u.json", R"({"c": 2})");
  write_paths_file(fixture);
}

const FolderContents kOldSaveFolder = {
    {"keep.json", "the user's own file"},
    {"sub/u.json", "old u"},
    {"t.json", "old t"},
};

void reset_save_folder(const fs::path& out) {
  if (fs::exists(out)) fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
  if (fs::exists(out / u8"sub")) fs::permissions(out / u8"sub", fs::perms::owner_all, fs::perm_options::add);
  fs::remove_all(out);
  for (const auto& [rel, bytes] : kOldSaveFolder) write_file(out / io::path_from_utf8(rel), bytes);
}

// The command's lines for a failed write and a failed clean (the line
// break of the window's text becomes a blank).
const std::string kMergeFailed = "zavrin: 병합 중 오류가 발생했습니다: ";
const std::string kCleanFailed = "zavrin: 초기화 중 오류가 발생했습니다: ";

struct ReadOnlyCase {
  const char* name;
  std::vector<std::string> args;
  const char* read_only;  // below the workspace root
  std::string stderr_line;
  FolderContents after;  // the save folder afterwards
};

TEST(SaveFolderFaults, AReadOnlySaveFolderFailsTheMergeWithOneLineAndLosesNothing) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root cannot become nobody here: no read-only folder for root";
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / u8"out";
  const ReadOnlyCase cases[] = {
      {"merging over a read-only folder",
       {"merge"},
       "out",
       kMergeFailed + "out/t.json: 권한이 없습니다 (Permission denied)",
       kOldSaveFolder},
      // A clean runs to its end or changes nothing: it is refused before
      // the first entry is moved.
      {"emptying a read-only folder first",
       {"merge", "--clean"},
       "out",
       kCleanFailed + "out: 권한이 없습니다 (Permission denied) (아무것도 지우지 않았습니다)",
       kOldSaveFolder},
      // Files written before the failure stay (the merge writes in the order
      // of the paths: t.json, then sub/u.json).
      {"a read-only folder inside the save folder",
       {"merge"},
       "out/sub",
       kMergeFailed + "out/sub/u.json: 권한이 없습니다 (Permission denied)",
       {{"keep.json", "the user's own file"}, {"sub/u.json", "old u"}, {"t.json", kMergedT}}},
      {"emptying a folder with a read-only folder inside",
       {"merge", "--clean"},
       "out/sub",
       kCleanFailed + "out/sub: 권한이 없습니다 (Permission denied) (아무것도 지우지 않았습니다)",
       kOldSaveFolder},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_save_folder(out);
    open_to_everyone(fixture.root());
    // Readable and listable by everyone, writable by no one.
    fs::permissions(fixture.root() / io::path_from_utf8(c.read_only),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::remove(fixture.settings_file());

    ProgramRun run = run_zavrin(fixture.root(), c.args, RunAs::Unprivileged);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{c.stderr_line});
    EXPECT_EQ(folder_contents(out), c.after);
    EXPECT_EQ(temp_files_below(fixture.root()), std::vector<std::string>{});
    // The analysis' own save came before the merge.
    EXPECT_TRUE(fs::exists(fixture.settings_file()));
  }
  reset_save_folder(out);
}

TEST(SaveFolderFaults, AReadOnlySaveFolderEndsTheMergeRunInOrder) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "root cannot become nobody here: no read-only folder for root";
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / u8"out";
  reset_save_folder(out);
  open_to_everyone(fixture.root());
  fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  // The child reports what the test checks, one fact per line.
  std::optional<std::string> report = run_unprivileged([&] {
    Workspace workspace;
    fixture.configure(workspace);
    workspace.folders.paths.save = out.string();
    RecordingEvents analysis_events(&workspace.registry);
    if (!run_analysis(workspace, analysis_events).ok()) return std::string("analysis failed");
    const std::size_t entries = workspace.registry.file_registry.size();
    RecordingEvents events(&workspace.registry);
    MergeOutcome outcome = run_merge(workspace, events);
    const bool free = workspace.registry.lock.try_lock();
    if (free) workspace.registry.lock.unlock();
    return events.lines.back() + "\nfinishes " + std::to_string(events.finishes) + "\nheld " +
           std::to_string(events.lock_held_calls) + "\nlock free " + (free ? "yes" : "no") + "\nentries " +
           std::to_string(entries) + " -> " + std::to_string(workspace.registry.file_registry.size()) +
           "\nwritten " + std::to_string(outcome.written_paths.size()) + "\nsettings " +
           (outcome.settings_save.outcome == SettingsSaveOutcome::NotAsked ? "not saved" : "saved") + "\n" +
           outcome.error;
  });
  ASSERT_TRUE(report) << "the unprivileged child failed";
  EXPECT_EQ(*report,
            "finish_merge failed\nfinishes 1\nheld 0\nlock free yes\nentries 2 -> 2\nwritten 0\n"
            "settings not saved\n" +
                (out / u8"t.json").string() + ": 권한이 없습니다 (Permission denied)");
  EXPECT_EQ(folder_contents(out), kOldSaveFolder);
  EXPECT_EQ(temp_files_below(fixture.root()), std::vector<std::string>{});
  reset_save_folder(out);
}

struct NotAFolderCase {
  const char* name;
  std::vector<std::string> args;
  std::string stderr_line;
};

TEST(SaveFolderFaults, ASavePathThatIsAFileIsRefusedAndTheFileKept) {
  const std::string kNotAFolder = "zavrin: 병합 저장 폴더가 폴더가 아닙니다: a-file";
  WorkspaceFixture fixture;
  fill(fixture);
  write_file(fixture.root() / u8"a-file", "precious");
  const NotAFolderCase cases[] = {
      {"a file", {"merge", "--save", "a-file"}, kNotAFolder},
      {"a file, emptied first", {"merge", "--save", "a-file", "--clean"}, kNotAFolder},
      // Not there yet as far as the start can tell; creating it fails.
      {"a folder below a file",
       {"merge", "--save", "a-file/sub"},
       kMergeFailed + "a-file/sub: 폴더가 아닙니다 (Not a directory)"},
  };
  for (const NotAFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FolderContents before = folder_contents(fixture.root());
    ProgramRun run = run_zavrin(fixture.root(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{c.stderr_line});
    EXPECT_EQ(read_file(fixture.root() / u8"a-file"), "precious");
    EXPECT_EQ(temp_files_below(fixture.root()), std::vector<std::string>{});
    // Only the settings file may have changed (the analysis saved it).
    FolderContents after = folder_contents(fixture.root());
    after.erase("merge_settings.json");
    FolderContents expected = before;
    expected.erase("merge_settings.json");
    EXPECT_EQ(after, expected);
  }
}

TEST(SaveFolderFaults, ASavePathThatIsAFileFailsTheRunInOrder) {
  WorkspaceFixture fixture;
  fill(fixture);
  write_file(fixture.root() / u8"a-file", "precious");
  Workspace workspace;
  fixture.configure(workspace);
  RecordingEvents analysis_events(&workspace.registry);
  ASSERT_TRUE(run_analysis(workspace, analysis_events).ok());

  workspace.folders.paths.save = (fixture.root() / u8"a-file").string();
  EXPECT_EQ(check_merge_start(workspace).status, MergeStartStatus::SaveFolderUnusable);

  // The run itself, should a caller skip the start: it fails at the first
  // folder it has to create.
  workspace.folders.paths.save = (fixture.root() / u8"a-file" / u8"sub").string();
  RecordingEvents events(&workspace.registry);
  MergeOutcome outcome = run_merge(workspace, events);
  expect_ended_in_order(events, workspace.registry, "finish_merge failed");
  EXPECT_EQ(outcome.error, workspace.folders.paths.save + ": 폴더가 아닙니다 (Not a directory)");
  EXPECT_EQ(outcome.settings_save.outcome, SettingsSaveOutcome::NotAsked);
  EXPECT_EQ(workspace.registry.file_registry.size(), 2u);
  EXPECT_EQ(read_file(fixture.root() / u8"a-file"), "precious");
}

TEST(SaveFolderFaults, ASaveFolderRemovedBeforeTheMergeIsMadeAgain) {
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / u8"out";
  reset_save_folder(out);
  Workspace workspace;
  fixture.configure(workspace);
  workspace.folders.paths.save = out.string();
  RecordingEvents analysis_events(&workspace.registry);
  ASSERT_TRUE(run_analysis(workspace, analysis_events).ok());

  fs::remove_all(out);
  MergeStart start = check_merge_start(workspace);
  ASSERT_TRUE(start.ready()) << start.message;
  EXPECT_FALSE(start.ask_folder_question);
  RecordingEvents events(&workspace.registry);
  MergeOutcome outcome = run_merge(workspace, events);
  expect_ended_in_order(events, workspace.registry, "finish_merge ok");
  EXPECT_EQ(outcome.written_paths, (std::vector<std::string>{"t.json", "sub/u.json"}));
  EXPECT_EQ(merged_files(out), (FolderContents{{"sub/u.json", kMergedU}, {"t.json", kMergedT}}));
}

struct RemovedCase {
  const char* name;
  FolderAnswer answer;
  bool proceeds;
};

// The folder goes while the question about its content is open. Keeping
// its files needs nothing from it; emptying it fails as a clean that cannot
// list the folder does (the error box), and nothing else happens until the
// user starts the merge again, which then gets no question.
TEST(SaveFolderFaults, ASaveFolderRemovedWhileTheQuestionIsOpen) {
  const RemovedCase cases[] = {
      {"merge over it (No)", FolderAnswer::KeepFiles, true},
      {"empty it first (Yes)", FolderAnswer::CleanFirst, false},
  };
  for (const RemovedCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    const fs::path out = fixture.root() / u8"out";
    reset_save_folder(out);
    Workspace workspace;
    fixture.configure(workspace);
    workspace.folders.paths.save = out.string();
    RecordingEvents analysis_events(&workspace.registry);
    ASSERT_TRUE(run_analysis(workspace, analysis_events).ok());

    MergeStart start = check_merge_start(workspace);
    ASSERT_TRUE(start.ready()) << start.message;
    EXPECT_TRUE(start.ask_folder_question);
    fs::remove_all(out);
    FolderAnswerResult answer = apply_folder_answer(workspace.folders.paths.save, c.answer);
    EXPECT_EQ(answer.ok(), c.proceeds);
    if (!answer.ok()) {
      EXPECT_EQ(answer.error, std::string(kCleanErrorPrefix) + out.string() +
                                  ": 파일 또는 폴더가 없습니다 (No such file or directory)");
      EXPECT_FALSE(fs::exists(out));
      start = check_merge_start(workspace);
      ASSERT_TRUE(start.ready()) << start.message;
      EXPECT_FALSE(start.ask_folder_question);
    }

    RecordingEvents events(&workspace.registry);
    MergeOutcome outcome = run_merge(workspace, events);
    expect_ended_in_order(events, workspace.registry, "finish_merge ok");
    EXPECT_EQ(outcome.written_paths, (std::vector<std::string>{"t.json", "sub/u.json"}));
    EXPECT_EQ(merged_files(out), (FolderContents{{"sub/u.json", kMergedU}, {"t.json", kMergedT}}));
  }
}

}  // namespace
}  // namespace zavrin::test
