// Settings files that cannot be read: a merge settings file that is cut
// off, binary, not UTF-8, starts with a byte-order mark or has the wrong
// shape, and a paths file that is cut off, binary or not UTF-8. The
// program still runs; an unreadable merge settings file is reported on the
// one standard-output line and kept beside itself before the first save
// replaces it; an unreadable paths file is only read, so it stays as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1"});
  fixture.add_original("t.json", R"({"a": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 2})");
  write_paths_file(fixture);
}

// The settings after analysing the fixture with nothing restored.
const std::vector<std::string> kFreshM1 = {
    R"(    "M1": {)",
    R"(        "t.json": {)",
    R"(            "file_check": "ALL",)",
    R"(            "changes": {)",
    R"(                "CHANGE|a": true)",
    "            }",
    "        }",
    "    }",
};

std::string settings_with(std::vector<std::string> mods_then_rest) {
  std::vector<std::string> lines{"{"};
  lines.insert(lines.end(), mods_then_rest.begin(), mods_then_rest.end());
  lines.push_back("}");
  return crlf_lines(lines);
}

const char* const kSaved = "zavrin: analysed 1 file of 1 mod; settings saved to merge_settings.json";

struct UnreadableSettingsCase {
  const char* name;
  std::string bytes;
  const char* error;  // after "설정 파일 로드 실패: "
};

TEST(SettingsFileFaults, AnUnreadableSettingsFileIsReportedOnceAndKeptBesideItself) {
  const UnreadableSettingsCase cases[] = {
      {"cut off", R"({"M1": {"t.json": {"file_ch)", "Unterminated string (line 1, column 20)"},
      {"binary", "PK\x03\x04\x14\x00\x00\x00\x08\x00\xb7\x9c\x00\xff"s, "Invalid UTF-8 (line 1, column 11)"},
      // Saved as "ANSI" by a Korean Windows editor: the mod name in code page 949.
      {"not UTF-8", "{\"\xc7\xd1\xb1\xdb\": {}}", "Invalid UTF-8 (line 1, column 3)"},
      {"byte-order mark", "\xef\xbb\xbf{\"M1\": {}}",
       "Unexpected byte-order mark at the start of the file (line 1, column 1)"},
      {"an array", R"([{"M1": {}}])", "the top level of merge_settings.json is not a JSON object"},
      {"a string", R"("M1")", "the top level of merge_settings.json is not a JSON object"},
      {"null", "null", "the top level of merge_settings.json is not a JSON object"},
      {"empty", "", "Expecting value (line 1, column 1)"},
  };
  for (const UnreadableSettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    write_file(fixture.settings_file(), c.bytes);

    ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "설정 파일 로드 실패: "s + c.error + "\n");
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{kSaved});
    EXPECT_EQ(read_file(fixture.root() / "merge_settings.json.unreadable"), c.bytes);
    EXPECT_EQ(read_file(fixture.settings_file()), settings_with(kFreshM1));
    EXPECT_EQ(temp_files_below(fixture.root()), std::vector<std::string>{});
  }
}

TEST(SettingsFileFaults, ASecondUnreadableFileNeverReplacesTheFirstCopy) {
  WorkspaceFixture fixture;
  fill(fixture);
  write_file(fixture.settings_file(), "first [");
  ASSERT_EQ(run_zavrin(fixture.root(), {"analyze"}).status, 0);
  write_file(fixture.settings_file(), "second {");
  ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.out).size(), 1u);
  EXPECT_EQ(read_file(fixture.root() / "merge_settings.json.unreadable"), "first [");
  EXPECT_EQ(read_file(fixture.root() / "merge_settings.json.unreadable.1"), "second {");
  EXPECT_EQ(read_file(fixture.settings_file()), settings_with(kFreshM1));
}

struct WrongShapeCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> saved;  // the members of the saved file
};

// Readable JSON whose inner levels are not what the program writes: no
// message, nothing kept aside; the analysed mod's levels are made afresh
// and everything else stays as it was.
TEST(SettingsFileFaults, InnerLevelsOfTheWrongShapeAreReplacedAndTheRestKept) {
  std::vector<std::string> fresh_then_other = kFreshM1;
  fresh_then_other.back() += ",";
  fresh_then_other.push_back(R"(    "Other": {)");
  fresh_then_other.push_back(R"(        "x.json": 5)");
  fresh_then_other.push_back("    }");
  const WrongShapeCase cases[] = {
      {"a mod that is a list", R"({"M1": [1, 2], "Other": {"x.json": 5}})", fresh_then_other},
      {"a file entry that is a number", R"({"M1": {"t.json": 7}, "Other": {"x.json": 5}})", fresh_then_other},
      {"changes that are a list",
       R"({"M1": {"t.json": {"file_check": 3, "changes": [false]}}, "Other": {"x.json": 5}})",
       fresh_then_other},
      // Not a boolean: counts as absent, so the change comes back selected.
      {"a selection that is text",
       R"({"M1": {"t.json": {"file_check": "NONE", "changes": {"CHANGE|a": "no"}}}})", kFreshM1},
  };
  for (const WrongShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    write_file(fixture.settings_file(), c.bytes);
    ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{kSaved});
    EXPECT_EQ(read_file(fixture.settings_file()), settings_with(c.saved));
    EXPECT_FALSE(fs::exists(fixture.root() / "merge_settings.json.unreadable"));
  }
}

struct BrokenPathsCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> left_out;  // why each left-out line could not be read
  bool utility_kept;                  // the utility line itself was readable
};

// The paths file is only read by the commands. Every line that can be read
// is used and each line left out is named in a warning: the folders given on
// the command line still work, and without them the start check asks for the
// mod manager unless its line survived. The file itself is left as it is.
TEST(SettingsFileFaults, ABrokenPathsFileKeepsItsReadableLinesAndNamesTheOthers) {
  const BrokenPathsCase cases[] = {
      {"cut off in a key",
       "[LAST_PATHS]\r\norigin = origin\r\nutil",
       {"line 3: the line is neither a section header, a key line nor a comment"},
       false},
      {"cut off in the header",
       "[LAST_PAT",
       {"line 1: a key line comes before the first section header"},
       false},
      {"binary",
       "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"s,
       {"line 1: the text is not valid UTF-8", "line 2: a key line comes before the first section header",
        "line 3: a key line comes before the first section header",
        "line 4: a key line comes before the first section header"},
       false},
      // A Korean folder name in code page 949: that line goes, the utility
      // folder below it stays.
      {"not UTF-8",
       "[LAST_PATHS]\r\norigin = D:\\\xb0\xd4\xc0\xd3\r\nutility = utility\r\n",
       {"line 2: the text is not valid UTF-8"},
       true},
  };
  for (const BrokenPathsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    const fs::path paths_file = fixture.root() / "paths_config.ini";
    write_file(paths_file, c.bytes);
    std::vector<std::string> warnings;
    for (const std::string& reason : c.left_out) {
      warnings.push_back("zavrin: warning: paths_config.ini, " + reason +
                         "; the line is left out, the others are used");
    }

    ProgramRun with_folders =
        run_zavrin(fixture.root(), {"analyze", "--origin", "origin", "--utility", "utility"});
    EXPECT_EQ(with_folders.status, 0);
    EXPECT_EQ(with_folders.out, "");
    std::vector<std::string> expected = warnings;
    expected.push_back(kSaved);
    EXPECT_EQ(lines_of(with_folders.err), expected);

    ProgramRun without = run_zavrin(fixture.root(), {"analyze"});
    expected = warnings;
    if (c.utility_kept) {
      EXPECT_EQ(without.status, 0);
      expected.push_back(kSaved);
    } else {
      EXPECT_EQ(without.status, 1);
      expected.push_back("zavrin: 작업을 진행하려면 [2. 모드 유틸리티 폴더]를 반드시 지정해야 합니다.");
    }
    EXPECT_EQ(lines_of(without.err), expected);
    EXPECT_EQ(read_file(paths_file), c.bytes);
    EXPECT_EQ(temp_files_below(fixture.root()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zavrin::test
