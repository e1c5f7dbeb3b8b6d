// The mod manager's list as other programs leave it: code page 949, UTF-16,
// empty, binary, and ten thousand mods. A list that cannot be read ends the
// analysis with one line naming the file, and nothing is saved; the ones
// that can be read give the mods in load order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runs/analysis_run.h"
#include "tests/faults/fault_support.h"
#include "tests/support/native_paths.h"
#include "tests/support/special_files.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Strings = std::vector<std::string>;

const std::string kList = "[order]\r\n0 = M1\r\n[flag]\r\n0 = 1\r\n";

// ASCII text as UTF-16, little or big endian.
std::string utf16(std::string_view ascii, bool little_endian) {
  std::string bytes;
  for (char c : ascii) {
    bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return bytes;
}

fs::path list_file(const WorkspaceFixture& fixture) {
  return fixture.utility() / u8"config" / u8"config.ini";
}

struct UnreadableListCase {
  const char* name;
  std::string bytes;
  std::string stderr_line;
};

// The line for a list that neither reading takes, with each one's reason.
std::string unreadable_list(const std::string& as_utf8, const std::string& as_cp949) {
  return "zavrin: 모드 목록을 읽을 수 없습니다 (UTF-8: " + as_utf8 + "; CP949: " + as_cp949 +
         "): " + native_separators("utility|config|config.ini");
}

TEST(ModListFaults, AListThatCannotBeReadEndsTheAnalysisWithOneLineAndSavesNothing) {
  const std::string not_utf8 = "1번째 줄: UTF-8 텍스트가 아닙니다";
  const std::string unmapped = "변환할 수 없는 바이트가 있습니다";
  const std::string key_first = "1번째 줄: 첫 구역 제목([...]) 앞에 키 줄이 있습니다";
  const std::string no_form = "2번째 줄: 구역 제목도, 키 줄도, 주석도 아닌 줄입니다";
  const UnreadableListCase cases[] = {
      {"UTF-16 with a byte-order mark (Notepad's \"Unicode\")", "\xff\xfe"s + utf16(kList, true),
       unreadable_list(not_utf8, unmapped)},
      {"UTF-16 big endian without one", utf16(kList, false), unreadable_list(key_first, key_first)},
      {"UTF-16 little endian without one", utf16(kList, true), unreadable_list(no_form, no_form)},
      {"empty", "",
       "zavrin: 모드 목록에 [order] 구역이 없습니다: " + native_separators("utility|config|config.ini")},
      {"binary",
       "\x7f"
       "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x80\x81"s,
       unreadable_list(not_utf8, unmapped)},
  };
  for (const UnreadableListCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fixture.set_mod_list({"M1"});
    fixture.add_original("t.json", R"({"a": 1})");
    fixture.add_mod_file("M1", "t.json", R"({"a": 2})");
    write_paths_file(fixture);
    write_file(list_file(fixture), c.bytes);
    const std::string settings = R"({"M1": {"t.json": {"file_check": "NONE", "changes": {}}}})";
    write_file(fixture.settings_file(), settings);

    ProgramRun run = run_zavrin(fixture.root(), {"merge", "--report", "report.json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), Strings{c.stderr_line});
    EXPECT_EQ(read_file(list_file(fixture)), c.bytes);
    EXPECT_EQ(read_file(fixture.settings_file()), settings);
    EXPECT_FALSE(fs::exists(fixture.root() / u8"report.json"));
    EXPECT_FALSE(fs::exists(fixture.root() / u8"out"));
    EXPECT_EQ(temp_files_below(fixture.root()), Strings{});

    // The same run in the window's terms: one failed finish after the tree
    // and the counter were cleared, an empty registry, the lock free.
    Workspace workspace;
    fixture.configure(workspace);
    RecordingEvents events(&workspace.registry);
    AnalysisOutcome outcome = run_analysis(workspace, events);
    expect_ended_in_order(events, workspace.registry, "finish_analysis failed");
    EXPECT_EQ(events.lines, (Strings{"clear_tree", "clear_search_text", "update_check_status", "clear_tree",
                                     "update_check_status", "finish_analysis failed"}));
    // The same text, naming the file as the window knows it.
    std::string error = c.stderr_line.substr(std::string("zavrin: ").size());
    error.replace(error.rfind(native_separators("utility|config|config.ini")), std::string::npos,
                  list_file(fixture).string());
    EXPECT_EQ(outcome.error, error);
    EXPECT_TRUE(workspace.registry.file_registry.empty());
    EXPECT_EQ(outcome.settings_save.outcome, SettingsSaveOutcome::NotAsked);
  }
}

struct UnopenableListCase {
  const char* name;
  void (*make)(const fs::path& list);  // what is left where the list belongs
  const char* reason;
};

// The system's reason reaches the user in Korean, its own words kept after
// it, on the command line and in the window's error box alike.
TEST(ModListFaults, AListThatCannotBeOpenedIsNamedWithTheReasonInKorean) {
  const UnopenableListCase cases[] = {
      {"missing", [](const fs::path& list) { fs::remove(list); },
       "파일 또는 폴더가 없습니다 (No such file or directory)"},
      {"a folder",
       [](const fs::path& list) {
         fs::remove(list);
         fs::create_directory(list);
       },
       "파일이 아니라 폴더입니다 (Is a directory)"},
      {"a pipe",
       [](const fs::path& list) {
         fs::remove(list);
         make_fifo(list);
       },
       "일반 파일이 아닙니다 (Not a regular file)"},
  };
  for (const UnopenableListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows has no FIFOs among the files of a folder.
    if (std::string_view(c.name) == "a pipe" && !have_fifos()) continue;
    WorkspaceFixture fixture;
    fixture.set_mod_list({"M1"});
    fixture.add_mod_file("M1", "t.json", R"({"a": 2})");
    write_paths_file(fixture);
    c.make(list_file(fixture));

    ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err), Strings{"zavrin: 모드 목록 파일을 열 수 없습니다: " +
                                         native_separators("utility|config|config.ini") + ": " + c.reason});

    Workspace workspace;
    fixture.configure(workspace);
    RecordingEvents events(&workspace.registry);
    AnalysisOutcome outcome = run_analysis(workspace, events);
    EXPECT_EQ(outcome.error,
              "모드 목록 파일을 열 수 없습니다: " + list_file(fixture).string() + ": " + c.reason);
  }
}

TEST(ModListFaults, AListInCodePage949GivesTheKoreanModNames) {
  WorkspaceFixture fixture;
  fixture.add_original("t.json", R"({"a": 1})");
  fixture.add_mod_file("한글모드", "t.json", R"({"a": 2})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 3})");
  write_paths_file(fixture);
  // "한글모드" in code page 949, loaded first.
  const std::string list =
      "[order]\r\n1 = M1\r\n0 = \xc7\xd1\xb1\xdb\xb8\xf0\xb5\xe5\r\n[flag]\r\n0 = 1\r\n1 = 1\r\n";
  write_file(list_file(fixture), list);

  ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.err),
            Strings{"zavrin: analysed 2 files of 2 mods; settings saved to merge_settings.json"});
  const Strings saved = lines_of(read_file(fixture.settings_file()));
  ASSERT_GT(saved.size(), 9u);
  EXPECT_EQ(saved[1], "    \"한글모드\": {\r");
  EXPECT_EQ(saved[5], "                \"CHANGE|a\": true\r");
  EXPECT_EQ(read_file(list_file(fixture)), list);
}

// Ten thousand enabled mods, positions from -5000 to 4999 written in a
// scrambled order: numeric order decides, and every mod is analysed once.
TEST(ModListFaults, TenThousandModsAreAnalysedInNumericOrder) {
  constexpr int kMods = kFewerFiles ? 1000 : 10000;
  WorkspaceFixture fixture;
  fixture.add_original("p.json", R"({"v": -1})");
  write_paths_file(fixture);
  std::string order = "[order]\r\n";
  std::string flag = "[flag]\r\n";
  // 7919 is prime to 10000 (and 1000), so this visits every position once;
  // the positions run from -kMods / 2 up.
  for (int k = 0; k < kMods; ++k) {
    const int i = (k * 7919) % kMods;
    order += std::to_string(i - kMods / 2) + " = mod" + std::to_string(i) + "\r\n";
    flag += std::to_string(i - kMods / 2) + " = 1\r\n";
  }
  write_file(list_file(fixture), order + flag);
  for (int i = 0; i < kMods; ++i) {
    fixture.add_mod_file("mod" + std::to_string(i), "p.json", "{\"v\": " + std::to_string(i) + "}");
  }

  ProgramRun run = run_zavrin(fixture.root(), {"merge"});
  EXPECT_EQ(run.status, 0);
  const std::string mods_text = std::to_string(kMods);
  EXPECT_EQ(lines_of(run.err),
            Strings{"zavrin: merged 1 file into out (analysed " + mods_text + " files of " + mods_text +
                    " mods); settings saved to merge_settings.json"});
  // The last mod in load order wins.
  EXPECT_EQ(read_file(fixture.root() / u8"out" / u8"p.json"),
            crlf_lines({"{", "    \"v\": " + std::to_string(kMods - 1), "}"}));
  // The settings file lists the mods in load order.
  Strings mods;
  for (const std::string& line : lines_of(read_file(fixture.settings_file()))) {
    if (line.rfind("    \"mod", 0) == 0) mods.push_back(line.substr(5, line.find('"', 5) - 5));
  }
  ASSERT_EQ(mods.size(), static_cast<std::size_t>(kMods));
  for (int i = 0; i < kMods; ++i) {
    if (mods[static_cast<std::size_t>(i)] != "mod" + std::to_string(i)) {
      ADD_FAILURE() << "load position " << i << " holds " << mods[static_cast<std::size_t>(i)];
      break;
    }
  }
}

}  // namespace
}  // namespace zavrin::test
