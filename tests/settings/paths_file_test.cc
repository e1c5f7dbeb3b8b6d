/*
 * Checks how the three remembered folders (origin, utility, save) are written to an ini file, read
 * back, and used to derive the ini paths below the utility folder. Whatever touches the disk works
 * in a TempFolder of its own, so cases cannot see each other's files. Most load tests start from
 * prefilled() and compare afterwards, which tells a folder that was left alone from one that was
 * emptied. Two parameterized suites feed raw file bytes to load_paths: one in the default mode,
 * where a bad line rejects the whole file, and one with BrokenPathsLines::SkipTheLine, where only
 * that line is lost.
 */
#include "settings/paths_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Written as UTF-8 byte escapes, so the value does not depend on the character set the compiler
// assumes for the source.
const std::string kKorean = "\xEB\xAA\xA8\xEB\x93\x9C \xED\x8F\xB4\xEB\x8D\x94";  // "모드 폴더"

// No value here is empty: after a load, "old-origin" means the folder was not touched, while ""
// means the load cleared it.
FolderSettings prefilled() {
  FolderSettings state;
  state.paths = Paths{"old-origin", "old-utility", "old-save"};
  state.ini_info = IniInfo{"old-ini", "old-files"};
  return state;
}

TEST(PathsFileText, IsTheExactLayoutWithCrLf) {
  // An empty folder still gets its line, including the space after the equals sign, and a blank
  // line closes the section.
  EXPECT_EQ(paths_file_text(Paths{"C:/game/data", "D:/mods", ""}),
            "[LAST_PATHS]\r\norigin = C:/game/data\r\nutility = D:/mods\r\nsave = \r\n\r\n");
  EXPECT_EQ(paths_file_text(Paths{}), "[LAST_PATHS]\r\norigin = \r\nutility = \r\nsave = \r\n\r\n");
}

TEST(SavePaths, WritesTheFileBytesAndNothingElse) {
  TempFolder folder;
  fs::path file = folder / "paths_config.ini";
  PathsSaveResult result = save_paths(Paths{"", "/u", ""}, file);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(read_file(file), "[LAST_PATHS]\r\norigin = \r\nutility = /u\r\nsave = \r\n\r\n");
  // Listing the folder also catches a helper file left beside the result, which comparing the
  // contents alone would miss.
  EXPECT_EQ(entry_names(folder.path()), (std::vector<std::string>{"paths_config.ini"}));
}

TEST(SavePaths, UnwritablePlaceIsReportedAndChangesNothing) {
  TempFolder folder;
  write_file(folder / "not_a_folder", "x");
  // A regular file stands where a parent folder is needed, so the write fails even for root, whom
  // permission bits would not stop.
  PathsSaveResult result = save_paths(Paths{"a", "b", "c"}, folder / "not_a_folder" / "paths_config.ini");
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(read_file(folder / "not_a_folder"), "x");
}

// One folder in `paths` holds a line break; `key` is what folder_with_line_break must name, and
// `caption` is the label the error message must show in brackets.
struct LineBreakCase {
  Paths paths;
  const char* key;
  const char* caption;
};

// Written verbatim, a line break would end the value and start a line of
// its own: "save = x\r\norigin = C:/elsewhere" would move the original folder.
TEST(SavePaths, AFolderWithALineBreakIsNotWrittenAtAll) {
  // A lone \n, a lone \r and the pair \r\n are each tried, every time in a different folder.
  const LineBreakCase cases[] = {
      {Paths{"a\nb", "u", "s"}, "origin", "1. 원본 Data 폴더"},
      {Paths{"o", "u\r", "s"}, "utility", "2. 모드 유틸리티 폴더"},
      {Paths{"o", "u", "x\r\norigin = C:/elsewhere"}, "save", "3. 병합 저장 폴더"},
  };
  for (const LineBreakCase& c : cases) {
    SCOPED_TRACE(c.key);
    TempFolder folder;
    const fs::path file = folder / "paths_config.ini";
    // With contents already in place, the test shows that the refusal comes before the old file is
    // truncated or replaced.
    write_file(file, "kept");
    PathsSaveResult result = save_paths(c.paths, file);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.folder_with_line_break, c.key);
    EXPECT_EQ(result.error,
              std::string("[") + c.caption +
                  "] 경로에 줄바꿈 문자가 있어 경로 파일(paths_config.ini)에 저장하지 않았습니다. 이 "
                  "폴더는 프로그램을 닫을 때까지만 쓰입니다.");
    EXPECT_EQ(read_file(file), "kept");
    EXPECT_EQ(entry_names(folder.path()), (std::vector<std::string>{"paths_config.ini"}));
  }
}

TEST(PathsRoundTrip, UnusualFolderNamesComeBackUnchanged) {
  TempFolder folder;
  fs::path file = folder / "paths_config.ini";
  // These values hold characters an ini reader could take for syntax: percent signs, backslashes,
  // a double space, and ; # = : inside a value. The line "save = /s;x#y=z:w" must be split at its
  // first separator only and must not be cut at the semicolon or the hash.
  Paths written{"C:\\Games\\100% done\\data", "/home/u/" + kKorean + "/a  b", "/s;x#y=z:w"};
  ASSERT_TRUE(save_paths(written, file).ok());
  FolderSettings state;
  PathsLoadResult result = load_paths(state, file);
  EXPECT_TRUE(result.found);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(state.paths.origin, written.origin);
  EXPECT_EQ(state.paths.utility, written.utility);
  EXPECT_EQ(state.paths.save, written.save);
}

TEST(LoadPaths, MissingFileChangesNothing) {
  TempFolder folder;
  FolderSettings state = prefilled();
  PathsLoadResult result = load_paths(state, folder / "paths_config.ini");
  // A missing file is no error: `found` is false while ok() stays true, so callers need both to
  // tell the outcomes apart.
  EXPECT_FALSE(result.found);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(state.paths.origin, "old-origin");
  EXPECT_EQ(state.ini_info.ini_path, "old-ini");
  // Loading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(folder / "paths_config.ini"));
}

struct LoadCase {
  // Becomes the last part of the test's name, so it must be unique within the table and use only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::string bytes;
  bool ok;
  Paths expected;  // what the prefilled state holds afterwards
};

class LoadPathsCases : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPathsCases, FillsTheFoldersAsTheFileSays) {
  const LoadCase& c = GetParam();
  TempFolder folder;
  write_file(folder / "paths_config.ini", c.bytes);
  FolderSettings state = prefilled();
  PathsLoadResult result = load_paths(state, folder / "paths_config.ini");
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.ok(), c.ok) << result.error;
  EXPECT_EQ(result.error.empty(), c.ok);
  EXPECT_EQ(state.paths.origin, c.expected.origin);
  EXPECT_EQ(state.paths.utility, c.expected.utility);
  EXPECT_EQ(state.paths.save, c.expected.save);
}

// Must stay equal to the paths set in prefilled(), since the cases use it to say that nothing was
// touched.
const Paths kUnchanged{"old-origin", "old-utility", "old-save"};

// Once the section is found, all three folders are replaced and a missing key counts as empty:
// "[LAST_PATHS]\nsave = /s" turns the old values into "", "" and "/s". Without the section, the
// old values stay. Key names ignore case but the section name does not, so "origin" and "Origin"
// are a repeated key, while "[last_paths]" is just another section.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPathsCases,
    ::testing::Values(
        LoadCase{"AsWritten",
                 "[LAST_PATHS]\r\norigin = /o\r\nutility = /u\r\nsave = /s\r\n\r\n",
                 true,
                 {"/o", "/u", "/s"}},
        LoadCase{"CapitalKeysAndColons",
                 "[LAST_PATHS]\nORIGIN: /o\nUtility : /u\nSave=/s\n",
                 true,
                 {"/o", "/u", "/s"}},
        LoadCase{"OnlyTheHeader", "[LAST_PATHS]\r\n", true, {"", "", ""}},
        LoadCase{"MissingKeysBecomeEmpty", "[LAST_PATHS]\nsave = /s\nother = x\n", true, {"", "", "/s"}},
        LoadCase{"OtherSectionName", "[last_paths]\norigin = /o\n", true, kUnchanged},
        LoadCase{
            "OtherSectionsIgnored", "[X]\norigin = /x\n[LAST_PATHS]\norigin = /o\n", true, {"/o", "", ""}},
        LoadCase{
            "OneByteOrderMarkDropped", "\xEF\xBB\xBF[LAST_PATHS]\r\norigin = /o\r\n", true, {"/o", "", ""}},
        // Nothing of a file that cannot be read is used.
        LoadCase{"SecondByteOrderMarkStays", "\xEF\xBB\xBF\xEF\xBB\xBF[LAST_PATHS]\norigin = /o\n", false,
                 kUnchanged},
        LoadCase{"NotUtf8", "[LAST_PATHS]\norigin = /\xFF\n", false, kUnchanged},
        LoadCase{"RepeatedKey", "[LAST_PATHS]\norigin = /a\nOrigin = /b\n", false, kUnchanged},
        LoadCase{"KeyBeforeSection", "origin = /o\n[LAST_PATHS]\n", false, kUnchanged}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

struct SkipLinesCase {
  const char* name;
  std::string bytes;
  Paths expected;
  // Counted from 1 in file order, blank lines and headers included.
  std::vector<std::size_t> skipped;  // the lines left out
};

class LoadPathsSkippingLines : public ::testing::TestWithParam<SkipLinesCase> {};

// The window keeps every line that can be read.
TEST_P(LoadPathsSkippingLines, KeepsTheReadableLines) {
  const SkipLinesCase& c = GetParam();
  TempFolder folder;
  write_file(folder / "paths_config.ini", c.bytes);
  FolderSettings state = prefilled();
  PathsLoadResult result = load_paths(state, folder / "paths_config.ini", BrokenPathsLines::SkipTheLine);
  EXPECT_TRUE(result.found);
  // Skipped lines do not make the load fail; they show up only in `skipped_lines`.
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(state.paths.origin, c.expected.origin);
  EXPECT_EQ(state.paths.utility, c.expected.utility);
  EXPECT_EQ(state.paths.save, c.expected.save);
  std::vector<std::size_t> lines;
  for (const ini::SkippedLine& line : result.skipped_lines) lines.push_back(line.line);
  EXPECT_EQ(lines, c.skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadPathsSkippingLines,
    ::testing::Values(
        SkipLinesCase{"OneBadLine",
                      "[LAST_PATHS]\r\norigin = /o\r\nutility /u\r\nsave = /s\r\n\r\n",
                      {"/o", "", "/s"},
                      {3}},
        SkipLinesCase{"NotUtf8", "[LAST_PATHS]\norigin = /\xFF\nutility = /u\n", {"", "/u", ""}, {2}},
        SkipLinesCase{
            "RepeatedKeyKeepsTheFirst", "[LAST_PATHS]\norigin = /a\nOrigin = /b\n", {"/a", "", ""}, {3}},
        SkipLinesCase{"KeyBeforeSection", "origin = /o\n[LAST_PATHS]\nsave = /s\n", {"", "", "/s"}, {1}},
        SkipLinesCase{"WellFormedLeavesNothingOut",
                      "\xEF\xBB\xBF[LAST_PATHS]\r\norigin = /o\r\nutility = /u\r\nsave = \r\n",
                      {"/o", "/u", ""},
                      {}},
        // Nothing readable is left of the section: nothing changes.
        SkipLinesCase{"SecondByteOrderMark",
                      "\xEF\xBB\xBF\xEF\xBB\xBF[LAST_PATHS]\norigin = /o\n",
                      kUnchanged,
                      {1, 2}}),
    [](const ::testing::TestParamInfo<SkipLinesCase>& info) { return std::string(info.param.name); });

TEST(LoadPaths, RememberedUtilityFolderDerivesIniInfo) {
  TempFolder folder;
  write_file(folder / "paths_config.ini", "[LAST_PATHS]\r\norigin = \r\nutility = /mm\r\nsave = \r\n\r\n");
  // Starts from a default state, so the ini paths checked below can only come from this load.
  FolderSettings state;
  ASSERT_TRUE(load_paths(state, folder / "paths_config.ini").ok());
  EXPECT_EQ(state.ini_info.ini_path, "/mm/config/config.ini");
  EXPECT_EQ(state.ini_info.mods_files_dir, "/mm/files");
}

TEST(LoadPaths, EmptyUtilityFolderLeavesIniInfoAlone) {
  TempFolder folder;
  write_file(folder / "paths_config.ini", "[LAST_PATHS]\r\norigin = /o\r\nutility = \r\nsave = \r\n\r\n");
  FolderSettings state = prefilled();
  ASSERT_TRUE(load_paths(state, folder / "paths_config.ini").ok());
  EXPECT_EQ(state.paths.utility, "");
  // The utility folder itself is cleared, but no ini paths are derived from an empty folder, so
  // the earlier ones survive.
  EXPECT_EQ(state.ini_info.ini_path, "old-ini");
  EXPECT_EQ(state.ini_info.mods_files_dir, "old-files");
}

TEST(LoadPaths, FolderInPlaceOfTheFileIsReported) {
  TempFolder folder;
  fs::create_directory(folder / "paths_config.ini");
  FolderSettings state = prefilled();
  PathsLoadResult result = load_paths(state, folder / "paths_config.ini");
  // Something exists under that name, so `found` is true and the failure shows in ok(), unlike the
  // missing file, which is not an error.
  EXPECT_TRUE(result.found);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(state.paths.origin, "old-origin");
}

struct JoinCase {
  const char* utility;
  const char* ini_path;
  const char* mods_files_dir;
};

TEST(SyncUtilityPaths, JoinsWithOneSeparator) {
  // A trailing slash must not be doubled, the root must give "/config/config.ini" and not
  // "//config/config.ini", and a relative folder stays relative.
  const JoinCase cases[] = {
      {"/mm", "/mm/config/config.ini", "/mm/files"},
      {"/mm/", "/mm/config/config.ini", "/mm/files"},
      {"/", "/config/config.ini", "/files"},
      {"rel/mm", "rel/mm/config/config.ini", "rel/mm/files"},
  };
  for (const JoinCase& c : cases) {
    IniInfo info;
    sync_utility_paths(info, c.utility);
    EXPECT_EQ(info.ini_path, c.ini_path) << c.utility;
    EXPECT_EQ(info.mods_files_dir, c.mods_files_dir) << c.utility;
  }
}

TEST(PathsKeys, FindByName) {
  Paths paths{"o", "u", "s"};
  ASSERT_NE(paths.find("save"), nullptr);
  EXPECT_EQ(*paths.find("save"), "s");
  // This lookup is case-sensitive, although the loader accepts "Save=/s" in a file.
  EXPECT_EQ(paths.find("Save"), nullptr);
  EXPECT_EQ(paths.find("ini_path"), nullptr);
}

}  // namespace
}  // namespace zavrin::test
