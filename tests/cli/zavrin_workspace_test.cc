// zavrin analyze and zavrin merge end to end: the real program on a small
// workspace written into a fresh folder (the original data, the mod
// manager's folder with its list and mods, the paths file), checked by exit
// status, by what reaches standard output and error, and by the exact bytes
// of every file it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/utf8.h"
#include "gen/workspace_generator.h"
#include "tests/support/files.h"
#include "tests/support/native_paths.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/workspace_fixture.h"
#include "tests/support/zavrin_program.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// <dir>/game              the original data folder
// <dir>/manager           the mod manager: config/config.ini, files/<mod>/...
// <dir>/paths_config.ini  names both, and <dir>/out as the save folder
// zavrin runs with <dir> as its working directory.
class ZavrinWorkspaceTest : public ::testing::Test {
 protected:
  // Both mods carry the same table, M1 below Data and M2 directly, and both count as t.json.
  // Against the original, M1 changes a to 5, M2 changes a to 5 and b to 3, and both leave out
  // gone. The expected bytes in the tests below rest on these values.
  void SetUp() override {
    // The folders are relative names, resolved from the working directory, which is dir_. That
    // keeps messages and reports free of the temporary path.
    write("paths_config.ini", "[LAST_PATHS]\r\norigin = game\r\nutility = manager\r\nsave = out\r\n\r\n");
    write("game/t.json", R"({"a": 1, "b": 2, "gone": true})");
    write("manager/files/M1/Data/t.json", R"({"a": 5, "b": 2})");
    write("manager/files/M2/t.json", R"({"a": 5, "b": 3})");
    // The order matters: M1 comes first, so the shared change of a is reported for M1 and not
    // again for M2.
    mod_list({"M1", "M2"});
  }

  void write(const std::string& name, const std::string& bytes) { write_file(dir_ / name, bytes); }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(dir_ / name)); }
  // Writes the whole list anew, so a test can call it again to add a mod or take one away after
  // SetUp has run.
  void mod_list(const std::vector<std::string>& mods) {
    write("manager/config/config.ini", enabled_mod_list(mods));
  }

  ProgramRun zavrin(const std::vector<std::string>& args) { return run_zavrin(dir_.path(), args); }

  TempFolder dir_;
};

// A file-system path, in the system's separators ("|" stands for them), as
// a JSON string.
std::string json_path(std::string_view pattern) {
  std::string json = "\"";
  for (char c : native_separators(pattern)) {
    // A backslash starts an escape in JSON, so as a separator it has to be doubled: "a|b" gives
    // "a/b" on one system and "a\\b" on another. The patterns used here hold nothing else that
    // needs escaping.
    if (c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

// A report's "path" line.
std::string path_line(std::string_view pattern) {
  // Twelve blanks are the depth of a member of a file entry in the report, and the comma is there
  // because more members follow.
  return R"(            "path": )" + json_path(pattern) + ",";
}

// The report of the fixture's analysis.
const std::string kReport = crlf_lines({
    "{",
    R"(    "mods": [)",
    "        {",
    R"(            "mod_name": "M1",)",
    R"(            "files": [)",
    R"(                "FILE|M1|t.json")",
    "            ]",
    "        },",
    "        {",
    R"(            "mod_name": "M2",)",
    R"(            "files": [)",
    R"(                "FILE|M2|t.json")",
    "            ]",
    "        }",
    "    ],",
    R"(    "files": [)",
    "        {",
    R"(            "f_id": "FILE|M1|t.json",)",
    R"(            "mod": "M1",)",
    R"(            "rel": "t.json",)",
    path_line("manager|files|M1|Data|t.json"),
    R"(            "checked_state": "ALL",)",
    R"(            "status": "삭제/변경 포함",)",
    R"(            "tag": "DELETED",)",
    R"(            "changes": [)",
    "                {",
    R"(                    "type": "CHANGE",)",
    R"(                    "msg": "[변경] a: (이전) '1' -> (M1) '5'",)",
    R"(                    "change_key": "CHANGE|a",)",
    R"(                    "old_val": 1,)",
    R"(                    "new_val": 5,)",
    R"(                    "selected": true)",
    "                },",
    "                {",
    R"(                    "type": "DELETE",)",
    R"(                    "msg": "[삭제됨] gone",)",
    R"(                    "change_key": "DELETE|gone",)",
    R"(                    "old_val": true,)",
    R"(                    "new_val": null,)",
    R"(                    "selected": true)",
    "                }",
    "            ]",
    "        },",
    "        {",
    R"(            "f_id": "FILE|M2|t.json",)",
    R"(            "mod": "M2",)",
    R"(            "rel": "t.json",)",
    path_line("manager|files|M2|t.json"),
    R"(            "checked_state": "PARTIAL",)",
    R"(            "status": "삭제/변경 포함",)",
    R"(            "tag": "DELETED",)",
    R"(            "changes": [)",
    "                {",
    R"(                    "type": "CHANGE",)",
    R"(                    "msg": "[변경] b: (원본) '2' -> (M2) '3'",)",
    R"(                    "change_key": "CHANGE|b",)",
    R"(                    "old_val": 2,)",
    R"(                    "new_val": 3,)",
    R"(                    "selected": false)",
    "                },",
    "                {",
    R"(                    "type": "DELETE",)",
    R"(                    "msg": "[삭제됨] gone",)",
    R"(                    "change_key": "DELETE|gone",)",
    R"(                    "old_val": true,)",
    R"(                    "new_val": null,)",
    R"(                    "selected": true)",
    "                }",
    "            ]",
    "        }",
    "    ]",
    "}",
});

// The settings file after the fixture's analysis with M2's change of b
// deselected.
const std::string kSettings = crlf_lines({
    "{",
    R"(    "M2": {)",
    R"(        "t.json": {)",
    R"(            "file_check": "PARTIAL",)",
    R"(            "changes": {)",
    R"(                "CHANGE|b": false,)",
    R"(                "DELETE|gone": true)",
    "            }",
    "        }",
    "    },",
    R"(    "M1": {)",
    R"(        "t.json": {)",
    R"(            "file_check": "ALL",)",
    R"(            "changes": {)",
    R"(                "CHANGE|a": true,)",
    R"(                "DELETE|gone": true)",
    "            }",
    "        }",
    "    }",
    "}",
});

// Only M2's change of b is named. Changes the file does not mention, M2's deletion and all of
// M1's, come out selected. file_check says ALL on purpose: the program has to work out PARTIAL
// itself from one selected and one deselected change.
const char* kDeselectB = R"({"M2": {"t.json": {"file_check": "ALL", "changes": {"CHANGE|b": false}}}})";

TEST_F(ZavrinWorkspaceTest, AnalyzeRestoresTheSelectionsPrintsTheReportAndSavesTheSettings) {
  write("merge_settings.json", kDeselectB);
  ProgramRun run = zavrin({"analyze", "--report", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Standard output holds the report and nothing else, so it can be piped into a JSON reader; the
  // summary goes to standard error. Deselecting a change does not drop it from the report: b stays
  // listed with selected false.
  EXPECT_EQ(run.out, kReport);
  EXPECT_EQ(
      lines_of(run.err),
      std::vector<std::string>{"zavrin: analysed 2 files of 2 mods; settings saved to merge_settings.json"});
  // The saved file lists every change, including those the old one did not name. M2, already
  // present before the run, keeps its place ahead of the newly added M1.
  EXPECT_EQ(read("merge_settings.json"), kSettings);
  // analyze only reports and saves selections. It must not create the save folder.
  EXPECT_FALSE(exists("out"));
  // The paths file is only read.
  EXPECT_EQ(read("paths_config.ini"),
            "[LAST_PATHS]\r\norigin = game\r\nutility = manager\r\nsave = out\r\n\r\n");
}

TEST_F(ZavrinWorkspaceTest, AnalyzeWritesTheReportToAFileAndCanLeaveTheSettingsAlone) {
  // Options are given in both spellings, with an equals sign and as a separate argument. A
  // settings name is passed so that the checks below cover the named file as well as the default
  // one.
  ProgramRun run = zavrin({"analyze", "--report=report.json", "--no-save-settings", "--settings", "my.json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(exists("my.json"));
  EXPECT_FALSE(exists("merge_settings.json"));
  const std::string report = read("report.json");
  EXPECT_NE(report.find(R"("checked_state": "ALL",)"), std::string::npos);
  // There is no settings file here, so every change starts selected and no file can be in the
  // partial state.
  EXPECT_EQ(report.find("PARTIAL"), std::string::npos);
}

// A folder named on the command line may hold a byte that is no UTF-8
// (Linux allows any): the report and every line still are UTF-8, the byte
// 0xXY written as \udcXY.
TEST_F(ZavrinWorkspaceTest, AFolderWithAByteThatIsNotUtf8IsWrittenEscaped) {
  if (!names_are_bytes()) GTEST_SKIP() << NAMES_ARE_NO_BYTES_HERE;
  // The paths file still names the old folder, so the run succeeds only if --utility takes
  // precedence over it.
  fs::rename(dir_ / u8"manager", dir_ / u8"manager\xFF");
  ProgramRun run = zavrin({"analyze", "--utility", "manager\xFF", "--report", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(utf8::is_valid_file_utf8(run.out));
  // The raw string holds a single backslash, so this is the JSON escape for U+DCFF standing in for
  // the byte 0xFF.
  EXPECT_NE(run.out.find(R"("path": "manager\udcff/files/M1/Data/t.json",)"), std::string::npos) << run.out;
  EXPECT_EQ(
      lines_of(run.err),
      std::vector<std::string>{"zavrin: analysed 2 files of 2 mods; settings saved to merge_settings.json"});

  // Without the mod list the run fails with a message that quotes the path, which shows that the
  // escaping holds for error text too.
  fs::remove(dir_ / u8"manager\xFF" / u8"config" / u8"config.ini");
  ProgramRun failed = zavrin({"analyze", "--utility", "manager\xFF"});
  // For analyze, a failure during the work ends with 1, while 2 is for a wrong call.
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(
      failed.err,
      "zavrin: 모드 목록 파일을 열 수 없습니다: manager\\udcff/config/config.ini: 파일 또는 폴더가 없습니다 "
      "(No such file or directory)\n");
}

TEST_F(ZavrinWorkspaceTest, AnUnreadableSettingsFileIsReportedOnStandardOutputAndKept) {
  write("merge_settings.json", "not json");
  ProgramRun run = zavrin({"analyze"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(lines_of(run.out).size(), 1u) << run.out;
  // Only the beginning is fixed, because the parser's reason follows it. The check above limits
  // the message to a single line.
  EXPECT_EQ(run.out.rfind("설정 파일 로드 실패: ", 0), 0u) << run.out;
  EXPECT_EQ(run.out.back(), '\n');
  // The run goes on and saves new settings under the usual name, so the old bytes have to be moved
  // aside first or they would be lost.
  EXPECT_EQ(read("merge_settings.json.unreadable"), "not json");
  EXPECT_NE(read("merge_settings.json").find("\"M1\""), std::string::npos);
}

TEST_F(ZavrinWorkspaceTest, MergeKeepsDeletionsByDefaultAndAppliesOnlySelectedChanges) {
  write("merge_settings.json", kDeselectB);
  ProgramRun run = zavrin({"merge"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // a comes from M1. b stays 2 because M2's change is deselected. gone stays although both mods
  // have its deletion selected, since deletions are applied only with --apply-deletions.
  EXPECT_EQ(read("out/t.json"),
            crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 2,)", R"(    "gone": true)", "}"}));
  // merge stores the selections just as analyze does, so the same expected bytes serve for both.
  EXPECT_EQ(read("merge_settings.json"), kSettings);
  // Two files were analysed but one was written: both mods' copies end up in the same out/t.json.
  EXPECT_EQ(lines_of(run.err),
            std::vector<std::string>{"zavrin: merged 1 file into out (analysed 2 files of 2 "
                                     "mods); settings saved to merge_settings.json"});
  // No progress line when standard error is not a terminal.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST_F(ZavrinWorkspaceTest, MergeWithApplyDeletionsAndCleanEmptiesTheSaveFolderFirst) {
  // The folder gets a stale file, a sub-folder with a file and, where the system allows it, a link
  // pointing outside. Cleaning has to deal with each kind.
  write("out/stale.json", "{}");
  write("out/sub/old.json", "{}");
  write("elsewhere/target.json", "target");
  if (can_make_links())
    fs::create_symlink(dir_ / u8"elsewhere" / u8"target.json", dir_ / u8"out" / u8"link.json");
  ProgramRun run = zavrin({"merge", "--apply-deletions", "--clean", "--save", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  // No settings file exists, so every change is selected: b becomes 3, and with deletions applied
  // gone disappears.
  EXPECT_EQ(read("out/t.json"), crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 3)", "}"}));
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / u8"out")) {
    left.push_back(entry.path().filename().string());
  }
  // A directory_iterator gives entries in no specified order, so the names are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  // The merge record is there after cleaning, as status needs it later to judge this merge.
  EXPECT_EQ(left, (std::vector<std::string>{".zavrin-merge-record", "t.json"}));
  // Cleaning removes the link itself and must not follow it: the file it points to lies outside
  // the save folder.
  EXPECT_EQ(read("elsewhere/target.json"), "target");
}

TEST_F(ZavrinWorkspaceTest, MergeWithoutCleanMergesOverTheSaveFolder) {
  write("out/t.json", "old");
  write("out/other.json", "other");
  ProgramRun run = zavrin({"merge"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The old content is not even JSON and causes no trouble, as the result is built from the
  // original and the mods and then replaces the file.
  EXPECT_EQ(read("out/t.json"),
            crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 3,)", R"(    "gone": true)", "}"}));
  EXPECT_EQ(read("out/other.json"), "other");
}

// The time the merge record of out/ holds.
std::string record_time(const std::string& record) {
  // The 20 characters after this key are taken as the time. Without the key the result is empty,
  // and a record that ends early gives fewer than 20, so callers can check the length.
  const std::string key = "\"time\": \"";
  const std::size_t at = record.find(key);
  return at == std::string::npos ? std::string() : record.substr(at + key.size(), 20);
}

TEST_F(ZavrinWorkspaceTest, StatusTellsWhetherTheLastMergeIsCurrent) {
  ProgramRun run = zavrin({"status"});
  // A missing record is a normal answer on standard output with status 1, the same status as for a
  // stale merge. Only a current merge gives 0.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "no merge record in out\n");

  ASSERT_EQ(zavrin({"merge"}).status, 0);
  const std::string time = record_time(read("out/.zavrin-merge-record"));
  // The time is built into every expected text below, so the test stops here if the record did not
  // yield a full one.
  ASSERT_EQ(time.size(), 20u);
  run = zavrin({"status"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "current: merge of " + time + " in out\n");
  EXPECT_EQ(run.err, "");

  // Three things change after the merge: an input file, the written result and the mod list. M3's
  // own file is not reported as an input, as the added mod already covers it.
  write("manager/files/M2/t.json", R"({"a": 6, "b": 3})");
  write("out/t.json", "{}");
  write("manager/files/M3/t.json", "{}");
  mod_list({"M1", "M2", "M3"});
  run = zavrin({"status"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "stale: merge of " + time + " in out\nresult changed: t.json\ninput changed: " +
                         native_separators("manager|files|M2|t.json") + "\nmod added: M3\n");
  // The merge was made with the original data, so asking with --no-origin adds the origin folder
  // to the differences. The JSON form names every kind of difference, with an empty array where
  // there is none.
  run = zavrin({"status", "--json", "--no-origin"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, crlf_lines({"{",
                                 R"(    "state": "stale",)",
                                 R"(    "save": "out",)",
                                 R"(    "time": ")" + time + R"(",)",
                                 R"(    "results_changed": [)",
                                 R"(        "t.json")",
                                 "    ],",
                                 R"(    "results_removed": [],)",
                                 R"(    "inputs_changed": [)",
                                 "        " + json_path("manager|files|M2|t.json"),
                                 "    ],",
                                 R"(    "inputs_removed": [],)",
                                 R"(    "mods_added": [)",
                                 R"(        "M3")",
                                 "    ],",
                                 R"(    "mods_removed": [],)",
                                 R"(    "folders_changed": [)",
                                 R"(        "origin")",
                                 "    ]",
                                 "}"}));
}

TEST_F(ZavrinWorkspaceTest, StatusTroubleExitsTwo) {
  write("out/.zavrin-merge-record", "{");
  ProgramRun run = zavrin({"status"});
  // A record that exists but cannot be read is trouble, not a stale merge, so the status is 2 and
  // not 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(".zavrin-merge-record"), std::string::npos) << run.err;
  // Giving --json twice is refused rather than ignored, and --clean is not an option of status.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"status", "--json", "--json"},
                                               std::vector<std::string>{"status", "--clean"}}) {
    EXPECT_EQ(zavrin(args).status, 2) << args.back();
  }
}

TEST_F(ZavrinWorkspaceTest, ASaveFolderInTheGameDataIsRefusedBeforeAnythingIsWritten) {
  const std::string original = read("game/t.json");
  // With --clean, a late check would already have emptied the game's own data folder. The refusal
  // must therefore come before cleaning, and before the report and the settings are written.
  ProgramRun run = zavrin({"merge", "--save", "game", "--clean", "--report", "report.json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      lines_of(run.err),
      std::vector<std::string>{"zavrin: 병합 저장 폴더가 원본 Data 폴더와 겹쳐 병합할 수 없습니다. 다른 저장 "
                               "폴더를 지정해 주세요. (병합 저장 폴더: game, 원본 Data 폴더: game)"});
  EXPECT_EQ(read("game/t.json"), original);
  EXPECT_FALSE(exists("report.json"));
  EXPECT_FALSE(exists("merge_settings.json"));
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  // The text looked for in the last line on standard error. It is a std::string because some of
  // the expected texts are put together at run time with the system's separators.
  std::string stderr_part;
};

TEST_F(ZavrinWorkspaceTest, RefusalsAndFailuresExitOneWithOneLine) {
  write("a-file", "x");
  // The working directory holds the game data and the manager, so saving to "." overlaps with
  // both. A paths file that does not exist is not refused as such: the message is about the
  // utility folder that is then unset. The folder "missing" is not created for the settings file.
  const RefusalCase cases[] = {
      {"save folder inside a mod", {"merge", "--save", "manager/files/M1/out"}, "모드 폴더"},
      {"save folder holding the working directory", {"merge", "--save", "."}, "겹쳐"},
      {"save path that is a file", {"merge", "--save", "a-file"}, "a-file"},
      {"no utility folder", {"analyze", "--paths", "none.ini"}, "[2. 모드 유틸리티 폴더]"},
      {"mod list missing",
       {"merge", "--utility", "nowhere"},
       "모드 목록 파일을 열 수 없습니다: " + native_separators("nowhere|config|config.ini") +
           ": 파일 또는 폴더가 없습니다 (No such file or directory)"},
      {"settings file cannot be saved",
       {"merge", "--settings", "missing/s.json"},
       "설정 저장 중 오류 발생: missing/s.json: 파일 또는 폴더가 없습니다 (No such file or directory)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = zavrin(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = lines_of(run.err);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was printed.
    ASSERT_FALSE(lines.empty());
    // Only the last line has to carry the refusal; lines printed ahead of it are allowed.
    EXPECT_NE(lines.back().find(c.stderr_part), std::string::npos) << run.err;
    EXPECT_EQ(lines.back().rfind("zavrin: ", 0), 0u) << run.err;
    // The cases share one folder and run one after the other, so this also makes sure that none
    // leaves a save folder behind for the next.
    EXPECT_FALSE(exists("out"));
  }
}

TEST_F(ZavrinWorkspaceTest, AFailedSettingsSaveStopsMergeBeforeTheReport) {
  ProgramRun run = zavrin({"merge", "--settings", "missing/s.json", "--report", "report.json"});
  EXPECT_EQ(run.status, 1);
  // This fixes the order of the steps: settings are saved first, then come the report and the
  // merged files. A failure in the first step leaves neither of the others behind.
  EXPECT_FALSE(exists("report.json"));
  EXPECT_FALSE(exists("out"));
}

TEST_F(ZavrinWorkspaceTest, NoSaveFolderIsRefused) {
  // The save entry is present but names no folder, and no --save is given either, so merge has
  // nowhere to write and must name the folder that is missing.
  write("paths_config.ini", "[LAST_PATHS]\r\norigin = game\r\nutility = manager\r\nsave = \r\n\r\n");
  ProgramRun run = zavrin({"merge"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("[3. 병합 저장 폴더]"), std::string::npos) << run.err;
}

TEST_F(ZavrinWorkspaceTest, WrongCallsExitTwo) {
  // The list covers an option of another command, two options that contradict each other, a
  // missing or empty value, a stray argument, a value given to a plain flag and a repeated option.
  // For --jobs, 0 and 257 are out of range, and -1 and a word are no better.
  const std::vector<std::vector<std::string>> calls = {
      {"analyze", "--save", "out"},  // merge only
      {"analyze", "--origin", "game", "--no-origin"},
      {"analyze", "--origin"},
      {"analyze", "--report", ""},
      {"analyze", "stray"},
      {"merge", "--clean=yes"},
      {"merge", "--utility", "a", "--utility", "b"},
      {"analyze", "--jobs", "0"},
      {"analyze", "--jobs=257"},
      {"merge", "--jobs", "two"},
      {"merge", "--jobs=-1"},
  };
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(call.back());
    ProgramRun run = zavrin(call);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The usage shown has to be that of the command that was called, which is the first element of
    // each call.
    EXPECT_NE(run.err.find("usage: zavrin " + call.front()), std::string::npos) << run.err;
  }
  // Checked once after the loop: had any of the calls got as far as the analysis, it would have
  // saved its settings here.
  EXPECT_FALSE(exists("merge_settings.json"));
}

TEST_F(ZavrinWorkspaceTest, NoOriginLetsTheFirstCarrierStandIn) {
  ProgramRun run = zavrin({"merge", "--no-origin", "--report", "-", "--no-save-settings"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"("tag": "BASELINE",)"), std::string::npos);
  // M1's copy serves as the baseline with a 5 and b 2, and M2 then changes b to 3. gone is absent
  // without any deletion being applied, because it stands only in the original, which this run
  // leaves out.
  EXPECT_EQ(read("out/t.json"), crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 3)", "}"}));
}

TEST_F(ZavrinWorkspaceTest, UnwrittenPathsAndDuplicatePathsAreWarnedOneLineEach) {
  // Same path as M1/Data/t.json, and met first: the files of a folder come
  // before those of its sub-folders.
  write("manager/files/M1/t.json", R"({"a": 9, "b": 2, "gone": true, "x": 1})");
  write("manager/files/M2/broken.json", "{ broken");
  write("manager/files/M2/also_broken.json", "[1,");
  ProgramRun run = zavrin({"merge"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.err);
  // One warning for the doubled path, one for each unreadable file and the closing summary make
  // four. The lines are indexed below, so a wrong count ends the test.
  ASSERT_EQ(lines.size(), 4u) << run.err;
  EXPECT_EQ(lines[0].rfind("zavrin: warning: ", 0), 0u);
  EXPECT_NE(lines[0].find("t.json"), std::string::npos);
  // The unwritten files are listed by name, not in the order in which they were created above.
  EXPECT_EQ(lines[1], "zavrin: warning: not written, nothing of it could be read: also_broken.json");
  EXPECT_EQ(lines[2], "zavrin: warning: not written, nothing of it could be read: broken.json");
  // Files that could not be read are counted in the summary but do not turn the run into a
  // failure: the status stays 0.
  EXPECT_NE(lines[3].find("merged 1 file into out, 2 not written"), std::string::npos) << lines[3];
  EXPECT_FALSE(exists("out/broken.json"));
  // x stands only in M1/t.json, so its presence shows that this copy was used and not passed over
  // for the one below Data. gone and x are missing from M2 but stay, as deletions were not asked
  // for.
  EXPECT_EQ(read("out/t.json"), crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 3,)", R"(    "gone": true,)",
                                            R"(    "x": 1)", "}"}));
}

// ---- The number of threads, on generated workspaces ----------------------

struct GeneratedCase {
  // Also becomes part of the test's name, where gtest allows only letters, digits and underscores.
  const char* name;
  gen::WorkspaceShape shape;
  bool no_origin;
};

gen::WorkspaceShape medium_shape() {
  gen::WorkspaceShape shape;
  shape.seed = 7;
  shape.table_count = 20;
  // 120 << 10 is 122,880.
  shape.table_bytes = 120 << 10;
  shape.mod_count = 24;
  shape.tables_per_mod = 4;
  return shape;
}

// Holds no folder itself: the test body makes one and fills it from the parameter, so the small
// workspace of the other fixture plays no part here.
class JobsPropertyTest : public ::testing::TestWithParam<GeneratedCase> {};

// What one command left: its exit, its output and every file it wrote.
struct CommandResult {
  ProgramRun run;
  // Stays empty when the run left no settings file.
  std::string settings;
  FolderContents merged;
  std::string record;  // the merge record without its time
};

// Each run starts from the same state: no settings file, no save folder.
CommandResult run_from_scratch(const fs::path& root, const std::vector<std::string>& args) {
  // Selections saved by the previous run would be read back and would shape the next one. Neither
  // removal fails when there is nothing to remove, as on the first call.
  fs::remove(root / u8"merge_settings.json");
  fs::remove_all(root / u8"out");
  CommandResult result;
  result.run = run_zavrin(root, args);
  if (fs::exists(root / u8"merge_settings.json")) result.settings = read_file(root / u8"merge_settings.json");
  result.merged = merged_files(root / u8"out");
  const fs::path record = root / u8"out" / u8".zavrin-merge-record";
  if (fs::exists(record)) {
    result.record = read_file(record);
    // Two runs end at different moments, so their records differ in the time even when everything
    // else agrees. It is cut out so that the rest can be compared exactly.
    const std::string time = record_time(result.record);
    if (!time.empty()) result.record.erase(result.record.find(time), time.size());
  }
  return result;
}

TEST_P(JobsPropertyTest, EightThreadsGiveWhatOneGivesByteForByte) {
  const GeneratedCase& param = GetParam();
  TempFolder dir;
  ASSERT_TRUE(gen::generate_workspace(dir.path(), param.shape).ok());
  // What generated tables never hold: copies that cannot be read, and two
  // files of one mod on one path.
  for (const fs::directory_entry& mod : fs::directory_iterator(dir.path() / u8"manager" / u8"files")) {
    // These files give each mod something to warn about. The warnings have to come out in the same
    // order with eight threads as with one, which is what makes them worth adding.
    write_file(mod.path() / u8"zz_broken.json", "{\"half\": [1, 2");
    // This file and the next both count as zz_twice.json, but with different values for a, so
    // picking the other copy would show in the output.
    write_file(mod.path() / u8"Data" / u8"zz_twice.json", "{\"a\": 1}");
    write_file(mod.path() / u8"zz_twice.json", "{\"a\": 2}");
  }
  std::vector<std::vector<std::string>> calls = {
      {"analyze", "--report", "-"},
      {"merge", "--report", "-", "--apply-deletions", "--clean"},
  };
  for (std::vector<std::string>& call : calls) {
    if (param.no_origin) call.push_back("--no-origin");
    // The two calls differ in nothing but the number of threads. Both run on the same folder, one
    // after the other, so a path cannot cause a difference.
    std::vector<std::string> serial = call;
    serial.insert(serial.end(), {"--jobs", "1"});
    std::vector<std::string> parallel = call;
    parallel.insert(parallel.end(), {"--jobs", "8"});
    SCOPED_TRACE(call.front());
    const CommandResult one = run_from_scratch(dir.path(), serial);
    const CommandResult eight = run_from_scratch(dir.path(), parallel);
    // The single-threaded run is the yardstick, so the test stops if it failed. The size, warning
    // and settings checks below keep two empty results from passing as equal.
    ASSERT_EQ(one.run.status, 0) << one.run.err;
    EXPECT_EQ(eight.run.status, 0) << eight.run.err;
    EXPECT_GT(one.run.out.size(), 10000u);
    EXPECT_NE(one.run.err.find("warning: "), std::string::npos) << one.run.err;
    EXPECT_FALSE(one.settings.empty());
    // The strings are compared inside EXPECT_TRUE so that a failure prints a short note and not
    // two whole reports.
    EXPECT_TRUE(eight.run.out == one.run.out) << "the reports differ";
    EXPECT_EQ(eight.run.err, one.run.err);
    EXPECT_TRUE(eight.settings == one.settings) << "the settings files differ";
    // Comparing the counts first shows the numbers when files are missing; the next check then
    // covers the whole contents.
    EXPECT_EQ(eight.merged.size(), one.merged.size());
    EXPECT_TRUE(eight.merged == one.merged) << "the merged files differ";
    EXPECT_TRUE(eight.record == one.record) << "the merge records differ";
    // analyze writes no merged files and no record, so only merge is required to have produced
    // some.
    if (call.front() == "merge") {
      EXPECT_GT(one.merged.size(), 10u);
      EXPECT_FALSE(one.record.empty());
    }
  }
}

// The two cases cover both ways of working, one with the original data and one with --no-origin.
// The function at the end names each test after its case instead of a number.
INSTANTIATE_TEST_SUITE_P(Generated, JobsPropertyTest,
                         ::testing::Values(GeneratedCase{"small", gen::WorkspaceShape{}, false},
                                           GeneratedCase{"medium_without_original", medium_shape(), true}),
                         [](const ::testing::TestParamInfo<GeneratedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zavrin::test

namespace zavrin::test {
namespace {

// Both mods delete "gone": one route, two mods.
const std::string kConflictsJson = crlf_lines({
    "{",
    R"(    "conflicts": [)",
    "        {",
    R"(            "path": "t.json",)",
    R"(            "route": "gone",)",
    R"(            "changes": [)",
    "                {",
    R"(                    "mod": "M1",)",
    R"(                    "type": "DELETE",)",
    R"(                    "route": "gone",)",
    R"(                    "value": null,)",
    R"(                    "selected": true,)",
    R"(                    "file_selected": true)",
    "                },",
    "                {",
    R"(                    "mod": "M2",)",
    R"(                    "type": "DELETE",)",
    R"(                    "route": "gone",)",
    R"(                    "value": null,)",
    R"(                    "selected": true,)",
    R"(                    "file_selected": true)",
    "                }",
    "            ],",
    R"(            "winner": {)",
    R"(                "mod": "원본",)",
    R"(                "present": true,)",
    R"(                "value": true)",
    "            }",
    "        }",
    "    ]",
    "}",
});

TEST_F(ZavrinWorkspaceTest, ConflictsListsSharedRoutesWithTheWinnerAndExitsOne) {
  ProgramRun text = zavrin({"conflicts", "--no-save-settings"});
  // Status 1 means that conflicts were found. gone is the only one: the report has the change of a
  // only under M1 and the change of b only under M2.
  EXPECT_EQ(text.status, 1) << text.err;
  // Deletions are kept unless asked for: the original's value stands.
  EXPECT_EQ(text.out, "t.json: gone\n  M1: DELETE gone\n  M2: DELETE gone\n  winner: 원본 True\n");
  EXPECT_EQ(lines_of(text.err), std::vector<std::string>{"zavrin: analysed 2 files of 2 mods; 1 conflict"});
  EXPECT_FALSE(exists("merge_settings.json"));

  ProgramRun json = zavrin({"conflicts", "--json", "--no-save-settings"});
  EXPECT_EQ(json.status, 1) << json.err;
  // The winner is the original's value, which the JSON form marks as present; the text form says
  // (absent) when the route ends up with no value.
  EXPECT_EQ(json.out, kConflictsJson);

  // M1's deletion is applied first; M2 then finds nothing left to delete.
  ProgramRun deleting = zavrin({"conflicts", "--apply-deletions", "--no-save-settings"});
  EXPECT_EQ(deleting.status, 1) << deleting.err;
  EXPECT_EQ(deleting.out, "t.json: gone\n  M1: DELETE gone\n  M2: DELETE gone\n  winner: M1 (absent)\n");
}

TEST_F(ZavrinWorkspaceTest, ConflictsFollowTheSavedSelectionsAndTheFilters) {
  // Only M1's deletion is deselected. Every run in this test leaves the settings unsaved, so this
  // file holds for the filtered calls too.
  write("merge_settings.json",
        R"({"M1": {"t.json": {"file_check": "ALL", "changes": {"DELETE|gone": false}}}})");
  ProgramRun deselected = zavrin({"conflicts", "--apply-deletions", "--no-save-settings"});
  EXPECT_EQ(deselected.status, 1) << deselected.err;
  // A deletion left out in one mod protects the member from every mod.
  EXPECT_EQ(deselected.out,
            "t.json: gone\n  M1: DELETE gone (not selected)\n  M2: DELETE gone\n  winner: 원본 True\n");

  struct Filtered {
    std::vector<std::string> args;
    int status;
  };
  // A mod or path that matches nothing is no error: it leaves an empty list and status 0. The last
  // case combines both filters and still finds the conflict.
  const Filtered calls[] = {
      {{"--mod", "M2"}, 1},
      {{"--mod=M3"}, 0},
      {{"--path", "t.json"}, 1},
      {{"--path=other.json"}, 0},
      {{"--path", "t.json", "--mod", "M1"}, 1},
  };
  for (const Filtered& call : calls) {
    std::vector<std::string> args = {"conflicts", "--json", "--no-save-settings"};
    args.insert(args.end(), call.args.begin(), call.args.end());
    SCOPED_TRACE(args.back());
    ProgramRun run = zavrin(args);
    EXPECT_EQ(run.status, call.status) << run.err;
    if (call.status == 0) {
      // Without conflicts the JSON form still prints the whole object with an empty array, so a
      // reader needs no special case.
      EXPECT_EQ(run.out, crlf_lines({"{", R"(    "conflicts": [])", "}"}));
    }
  }
}

TEST_F(ZavrinWorkspaceTest, ConflictsExitZeroWithoutAndTwoOnTrouble) {
  // M2's files stay on disk but the mod is no longer listed. M1's deletion of gone then has no
  // second mod to clash with.
  mod_list({"M1"});
  ProgramRun none = zavrin({"conflicts", "--no-save-settings"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "");

  // A filter without a value, a repeated filter, a repeated flag, an option that belongs to merge
  // and a stray argument are each refused.
  const std::vector<std::vector<std::string>> wrong = {{"conflicts", "--path"},
                                                       {"conflicts", "--mod", "a", "--mod", "b"},
                                                       {"conflicts", "--json", "--json"},
                                                       {"conflicts", "--save", "out"},
                                                       {"conflicts", "stray"}};
  for (const std::vector<std::string>& call : wrong) {
    SCOPED_TRACE(call.back());
    ProgramRun run = zavrin(call);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: zavrin conflicts"), std::string::npos) << run.err;
  }

  fs::remove(dir_ / u8"manager" / u8"config" / u8"config.ini");
  ProgramRun failed = zavrin({"conflicts"});
  // Here a failed run gives 2, where analyze and merge give 1, because for conflicts 1 already
  // means that some were found.
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("모드 목록 파일을 열 수 없습니다"), std::string::npos) << failed.err;
  // This last run did not ask to leave the settings alone, so their absence shows that it failed
  // before saving.
  EXPECT_FALSE(exists("merge_settings.json"));
}

}  // namespace
}  // namespace zavrin::test
