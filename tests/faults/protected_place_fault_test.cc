// Save folders, reports and settings files that would land in the game's
// data or the mod manager's folders, by any way of naming them: plainly,
// through a link, through a bind mount, as a disabled mod, as a listed mod
// not installed yet, as the mod list's folder or the mods folder itself.
// zavrin must refuse each before anything is asked, cleaned or written,
// with one line naming both places, exit 1, and leave every file of the
// original and the mod manager's folders as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// M1 enabled, M2 disabled, M3 listed and enabled but not installed.
void fill(WorkspaceFixture& fixture) {
  // The left-hand numbers tie the two sections together: M2 stands at 1 in [order] and "1 = 0" in
  // [flag] switches it off. Nothing below adds files for M3, so utility/files/M3 is a path the
  // program can know from the list alone.
  write_file(fixture.utility() / u8"config" / u8"config.ini",
             "[order]\r\n0 = M1\r\n1 = M2\r\n2 = M3\r\n[flag]\r\n0 = 1\r\n1 = 0\r\n2 = 1\r\n");
  fixture.add_original("items.json", R"({"a": 1})");
  // Changes "a" from 1 to 2, the value the last test expects in the merged items.json.
  fixture.add_mod_file("M1", "items.json", R"({"a": 2})");
  fixture.add_mod_file("M2", "d.json", R"({"d": 1})");
  write_paths_file(fixture);
  // The throwing overload is used, so a system that cannot make links ends fill() with an
  // exception. That is why each test asks can_make_links() before calling it.
  fs::create_directory_symlink(fixture.origin(), fixture.root() / u8"origin-link");
  fs::create_directory_symlink(fixture.mods() / u8"M2", fixture.root() / u8"disabled-link");
}

// One command line and the single error line it must give. Paths in the arguments are relative to
// the workspace root and come back in the message as they were typed.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // after "zavrin: "
};

// Builds the expected text from the folder as typed and the protected place it turns out to be.
// For ("origin-link", "원본 Data 폴더", "origin") it ends in "(병합 저장 폴더: origin-link, 원본 Data 폴더:
// origin)", so a link must be reported with its target's place.
std::string save_refusal(const std::string& save, const std::string& place_name, const std::string& place) {
  return "병합 저장 폴더가 " + place_name +
         "와 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요. (병합 저장 "
         "폴더: " +
         save + ", " + place_name + ": " + place + ")";
}

// Runs every case in a fresh copy of the fixture's state and checks that
// nothing at all was written.
void expect_refused_untouched(WorkspaceFixture& fixture, const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes before the snapshots, so that a settings file saved by the run shows up as a new entry;
    // rewriting an existing one with the same bytes could pass unnoticed. Removing a file that is
    // not there is no error.
    fs::remove(fixture.settings_file());
    // Both snapshots are taken anew for each case, since the cases share one workspace: whatever a
    // case leaves behind is then charged to that case and not to the next.
    const Snapshot before = protected_snapshot(fixture);
    const Snapshot root_before = snapshot(fixture.root());
    ProgramRun run = run_zavrin(fixture.root(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Compares the whole list of lines, so an additional warning fails the case just as a wrong
    // message does.
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{"zavrin: " + c.message});
    EXPECT_EQ(protected_snapshot(fixture), before);
    // Nothing anywhere: no settings file, no report, no save folder.
    EXPECT_EQ(snapshot(fixture.root()), root_before);
  }
}

TEST(ProtectedPlaceFaults, SaveFoldersInTheGameOrTheModManagerAreRefused) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  const std::string utility = "utility";
  const std::string mods = "utility/files";
  // Where protected places lie inside one another, the message must name the closest:
  // utility/files/M2 is also below utility/files and utility, yet the expected place is the mod's
  // own folder. The last case is the reverse, a save folder that contains protected places. The
  // cases with --clean would lose files if emptying came before the check.
  expect_refused_untouched(
      fixture, {
                   {"the original folder through a link",
                    {"merge", "--save", "origin-link", "--clean"},
                    save_refusal("origin-link", "원본 Data 폴더", "origin")},
                   {"a disabled mod's folder",
                    {"merge", "--save", "utility/files/M2", "--clean"},
                    save_refusal("utility/files/M2", "모드 폴더", mods + "/M2")},
                   {"a disabled mod through a link",
                    {"merge", "--save", "disabled-link"},
                    save_refusal("disabled-link", "모드 폴더", mods + "/M2")},
                   {"a listed mod not installed yet",
                    {"merge", "--save", "utility/files/M3"},
                    save_refusal("utility/files/M3", "모드 폴더", mods + "/M3")},
                   {"the mod list's folder",
                    {"merge", "--save", "utility/config", "--clean"},
                    save_refusal("utility/config", "모드 목록 폴더(config)", utility + "/config")},
                   {"a folder inside the mod list's folder",
                    {"merge", "--save", "utility/config/merged"},
                    save_refusal("utility/config/merged", "모드 목록 폴더(config)", utility + "/config")},
                   {"the mods folder itself",
                    {"merge", "--save", "utility/files", "--clean"},
                    save_refusal("utility/files", "모드 files 폴더", mods)},
                   {"the mod manager's folder",
                    {"merge", "--save", "utility"},
                    save_refusal("utility", "모드 유틸리티 폴더", "utility")},
               });
}

// Resolving symbolic links does not reveal a bind mount: bound-origin keeps its own path although
// it shows the files of origin. The refusals here therefore need more than a comparison of
// resolved paths.
TEST(ProtectedPlaceFaults, BindMountsOfTheGameOrAModAreRefused) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  // A bind mount needs an existing folder to be mounted on, so both are made first.
  fs::create_directories(fixture.root() / u8"bound-origin");
  fs::create_directories(fixture.root() / u8"bound-mod");
  // Declared after the fixture, as is the second mount, so both objects are destroyed before it;
  // keep that order.
  TestMount origin = TestMount::bind(fixture.origin(), fixture.root() / u8"bound-origin");
  if (!origin.ok()) GTEST_SKIP() << origin.refusal();
  TestMount mod = TestMount::bind(fixture.mods() / u8"M1", fixture.root() / u8"bound-mod");
  // Once the first bind has worked, mounting is known to be possible here, so a second one that
  // fails is an error and no reason to skip.
  ASSERT_TRUE(mod.ok()) << mod.refusal();
  const std::string mods = "utility/files";
  expect_refused_untouched(fixture,
                           {
                               {"a bind mount of the original folder, emptied first",
                                {"merge", "--save", "bound-origin", "--clean"},
                                save_refusal("bound-origin", "원본 Data 폴더", "origin")},
                               {"a bind mount of an enabled mod",
                                {"merge", "--save", "bound-mod"},
                                save_refusal("bound-mod", "모드 폴더", mods + "/M1")},
                               {"a report into a bind mount of the original folder",
                                {"analyze", "--report", "bound-origin/report.json"},
                                "보고서 파일이 원본 Data 폴더 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 "
                                "주세요. (보고서 파일: bound-origin/report.json, 원본 Data 폴더: origin)"},
                           });
}

TEST(ProtectedPlaceFaults, ReportsAndSettingsFilesInTheGameOrTheModManagerAreRefused) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  const std::string utility = "utility";
  const std::string mods = "utility/files";
  // Gives the default save folder some content, so a run that emptied it before refusing the
  // report would change the root snapshot.
  write_file(fixture.root() / u8"out" / u8"old.json", "old merged");
  // The targets include files that exist, such as origin/items.json, and files that do not, such
  // as origin-link/new.json. For a new file only the folder above it can be resolved, here to
  // origin. The paths file is protected as a single file, so its message speaks of overwriting
  // instead of lying inside a folder.
  expect_refused_untouched(
      fixture,
      {
          {"a report replacing the mod list",
           {"analyze", "--report", "utility/config/config.ini"},
           "보고서 파일이 모드 목록 폴더(config) 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 주세요. "
           "(보고서 파일: "
           "utility/config/config.ini, 모드 목록 폴더(config): " +
               utility + "/config)"},
          {"a report in a disabled mod",
           {"merge", "--report", "utility/files/M2/report.json"},
           "보고서 파일이 모드 폴더 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 주세요. (보고서 파일: "
           "utility/files/M2/report.json, 모드 폴더: " +
               mods + "/M2)"},
          {"a report in the save folder",
           {"analyze", "--report", "out/report.json"},
           "보고서 파일이 병합 저장 폴더 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 주세요. (보고서 파일: "
           "out/report.json, 병합 저장 폴더: out)"},
          {"a report in place of the paths file",
           {"analyze", "--report", "paths_config.ini"},
           "보고서 파일이 경로 파일을 덮어쓰게 되어 쓸 수 없습니다. 다른 위치를 지정해 주세요. (보고서 파일: "
           "paths_config.ini, 경로 파일: paths_config.ini)"},
          {"a settings file that is a game table",
           {"analyze", "--settings", "origin/items.json"},
           "설정 파일이 원본 Data 폴더 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 "
           "실행해 "
           "주세요. (설정 파일: origin/items.json, 원본 Data 폴더: origin)"},
          {"a settings file reached through a link",
           {"merge", "--settings", "origin-link/new.json"},
           "설정 파일이 원본 Data 폴더 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 "
           "실행해 "
           "주세요. (설정 파일: origin-link/new.json, 원본 Data 폴더: origin)"},
      });
}

// The same places are fine to read, and a folder that is no one's stays
// allowed: the checks refuse only what they must.
TEST(ProtectedPlaceFaults, PlacesBesideTheProtectedOnesStayAllowed) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  const Snapshot before = protected_snapshot(fixture);
  // The report and the settings file go directly into utility, which the first test shows is
  // refused as a save folder. Single files may stand there as long as they stay out of config and
  // files.
  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--save", "merged", "--report", "utility/report.json",
                                               "--settings", "utility/merge_settings.json"});
  // Also shows that M3, enabled but not installed, does not make the merge fail.
  EXPECT_EQ(run.status, 0) << run.err;
  Snapshot after = protected_snapshot(fixture);
  // erase() returns how many entries it removed, so 1 proves that the file was written. With both
  // new files taken out, the remainder must equal the earlier snapshot, which leaves no room for
  // other changes.
  EXPECT_EQ(after.erase("utility/report.json"), 1u);
  EXPECT_EQ(after.erase("utility/merge_settings.json"), 1u);
  EXPECT_EQ(after, before);
  // M1's 2 replaces the original 1. M2's d.json must be absent because that mod is disabled.
  EXPECT_EQ(merged_files(fixture.root() / u8"merged"),
            (FolderContents{{"items.json", crlf_lines({"{", R"(    "a": 2)", "}"})}}));
}

}  // namespace
}  // namespace zavrin::test
