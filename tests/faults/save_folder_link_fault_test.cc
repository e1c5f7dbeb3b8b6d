// Links inside the save folder that lead to the game's data or to a mod: a
// merge must never write through them. A link at a file's own place is
// replaced by the merged file (its target untouched, a dangling one's
// target never created); a link on the way to a file keeps that file
// unwritten and named; emptying the folder first deletes the links
// themselves. Every file of the original and the mod manager's folders is
// compared before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/faults/fault_support.h"
#include "tests/support/special_files.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

const std::string kMergedT = crlf_lines({"{", R"(    "a": 5,)", R"(    "b": 2)", "}"});
const std::string kMergedU = crlf_lines({"{", R"(    "c": 2)", "}"});
const std::string kMergedNew = crlf_lines({"{", R"(    "n": 1)", "}"});

// M1 (enabled) changes t.json and sub/u.json and adds new.json; M2 is
// listed but disabled, and so is only the mod manager's.
void fill(WorkspaceFixture& fixture) {
  write_file(fixture.utility() / u8"config" / u8"config.ini",
             "[order]\r\n0 = M1\r\n1 = M2\r\n[flag]\r\n0 = 1\r\n1 = 0\r\n");
  fixture.add_original("t.json", R"({"a": 1, "b": 2})");
  fixture.add_original("sub/u.json", R"({"c": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 5, "b": 2})");
  fixture.add_mod_file("M1", "sub/u.json", R"({"c": 2})");
  fixture.add_mod_file("M1", "new.json", R"({"n": 1})");
  fixture.add_mod_file("M2", "d.json", R"({"d": 1})");
  write_paths_file(fixture);
}

struct LinkCase {
  const char* name;
  std::vector<std::string> args;
  // Makes the links in the fresh save folder "out" (the fixture's root given).
  std::function<void(const fs::path&)> make_links;
  std::vector<std::string> stderr_lines;
  FolderContents after;  // the save folder's files afterwards
};

const char* const kThreeMerged =
    "zavrin: merged 3 files into out (analysed 3 files of 1 mod); settings saved to merge_settings.json";

TEST(SaveFolderLinkFaults, NoWriteEverGoesThroughALinkInTheSaveFolder) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / u8"out";
  const FolderContents all_three = {{"new.json", kMergedNew}, {"sub/u.json", kMergedU}, {"t.json", kMergedT}};
  const LinkCase cases[] = {
      {"a link to a game file where the merged file goes",
       {"merge"},
       [](const fs::path& root) {
         fs::create_symlink(root / u8"origin" / u8"t.json", root / u8"out" / u8"t.json");
       },
       {kThreeMerged},
       all_three},
      {"a link to a disabled mod's file",
       {"merge"},
       [](const fs::path& root) {
         fs::create_symlink(root / u8"utility" / u8"files" / u8"M2" / u8"d.json",
                            root / u8"out" / u8"t.json");
       },
       {kThreeMerged},
       all_three},
      {"a dangling link into the game's folder",
       {"merge"},
       [](const fs::path& root) {
         fs::create_symlink(root / u8"origin" / u8"new.json", root / u8"out" / u8"new.json");
       },
       {kThreeMerged},
       all_three},
      {"a linked sub-folder",
       {"merge"},
       [](const fs::path& root) {
         fs::create_directory_symlink(root / u8"origin" / u8"sub", root / u8"out" / u8"sub");
       },
       {"zavrin: warning: 병합 저장 폴더 안의 링크나 마운트 지점을 지나야 해서 저장하지 않은 파일: "
        "sub/u.json "
        "(sub: 링크)",
        "zavrin: merged 2 files into out, 1 not written (analysed 3 files of 1 mod); settings saved to "
        "merge_settings.json"},
       {{"new.json", kMergedNew}, {"t.json", kMergedT}}},
      {"links emptied away first",
       {"merge", "--clean"},
       [](const fs::path& root) {
         fs::create_directory_symlink(root / u8"origin" / u8"sub", root / u8"out" / u8"sub");
         fs::create_symlink(root / u8"utility" / u8"files" / u8"M2" / u8"d.json",
                            root / u8"out" / u8"d.json");
         fs::create_directory_symlink(root / u8"utility" / u8"files", root / u8"out" / u8"mods");
       },
       {kThreeMerged},
       all_three},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    fs::create_directories(out);
    c.make_links(fixture.root());
    const Snapshot before = protected_snapshot(fixture);

    ProgramRun run = run_zavrin(fixture.root(), c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines_of(run.err), c.stderr_lines);
    EXPECT_EQ(protected_snapshot(fixture), before);
    EXPECT_FALSE(fs::exists(fixture.origin() / u8"new.json"));
    EXPECT_EQ(merged_files(out), c.after);
    for (const auto& [rel, bytes] : c.after)
      EXPECT_FALSE(fs::is_symlink(out / io::path_from_utf8(rel))) << rel;
  }
}

}  // namespace
}  // namespace zavrin::test
