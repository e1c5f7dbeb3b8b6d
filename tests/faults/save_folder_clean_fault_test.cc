// Emptying the save folder first (--clean, the window's "예") when the
// folder holds a mount point, when the merge after it runs out of disk, and
// what a killed run left there: the clean never reaches into another mount,
// a failed merge leaves the folder exactly as it was, and old temporary
// files of the program's own go.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/support/mounts.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

const std::string kMergedT = crlf_lines({"{", R"(    "a": 5)", "}"});

void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1"});
  fixture.add_original("t.json", R"({"a": 1})");
  fixture.add_original("mnt/x.json", R"({"x": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 5})");
  fixture.add_mod_file("M1", "mnt/x.json", R"({"x": 2})");
  write_paths_file(fixture);
}

TEST(SaveFolderCleanFaults, AMountPointInsideIsNeverEmptiedOrWrittenThrough) {
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / "out";
  write_file(out / "old.json", "old");
  fs::create_directories(out / "deeper" / "mnt");
  fs::create_directories(out / "mnt");
  TestMount mount = TestMount::bind(fixture.origin(), out / "mnt");
  if (!mount.ok()) GTEST_SKIP() << mount.refusal();
  TestMount deeper = TestMount::bind(fixture.mods(), out / "deeper" / "mnt");
  ASSERT_TRUE(deeper.ok()) << deeper.refusal();
  const Snapshot before = protected_snapshot(fixture);

  ProgramRun cleaned = run_zavrin(fixture.root(), {"merge", "--clean"});
  EXPECT_EQ(cleaned.status, 1);
  // The first mount in the order of the walk; nothing of either is touched.
  EXPECT_EQ(
      lines_of(cleaned.err),
      std::vector<std::string>{"zavrin: 초기화 중 오류가 발생했습니다: 다른 파일 시스템이 연결된 곳(마운트 "
                               "지점)이 있어 아무것도 지우지 않았습니다: out/deeper/mnt"});
  EXPECT_EQ(protected_snapshot(fixture), before);
  EXPECT_EQ(read_file(out / "old.json"), "old");

  ProgramRun merged = run_zavrin(fixture.root(), {"merge"});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(lines_of(merged.err),
            (std::vector<std::string>{
                "zavrin: warning: 병합 저장 폴더 안의 링크나 마운트 지점을 지나야 해서 저장하지 "
                "않은 파일: mnt/x.json (mnt: 마운트 지점)",
                "zavrin: merged 1 file into out, 1 not written (analysed 2 files of 1 mod); "
                "settings saved to merge_settings.json"}));
  EXPECT_EQ(protected_snapshot(fixture), before);
  EXPECT_EQ(read_file(out / "t.json"), kMergedT);
}

// The merge needs more room than the disk has: before, the clean had
// already deleted the old merged files and the folder was left empty.
TEST(SaveFolderCleanFaults, AMergeThatFailsAfterTheCleanLeavesTheFolderAsItWas) {
  WorkspaceFixture fixture;
  fill(fixture);
  // Larger than the whole disk the save folder is on, and written last, so
  // that the failure comes after the other merged files are in place.
  fixture.add_mod_file("M1", "z/big.json", "{\"s\": \"" + std::string(300 * 1024, 'x') + "\"}");
  const fs::path out = fixture.root() / "out";
  fs::create_directories(out);
  TestMount disk = TestMount::tmpfs(out, 256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.refusal();
  write_file(out / "t.json", "old t");
  write_file(out / "sub" / "kept.json", std::string(100 * 1024, 'k'));
  fs::create_symlink(fixture.origin() / "t.json", out / "link.json");
  const Snapshot before = snapshot(out);
  const Snapshot protected_before = protected_snapshot(fixture);

  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--clean"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
  EXPECT_EQ(
      lines_of(run.err)[0],
      "zavrin: 병합 중 오류가 발생했습니다: cannot write out/z/big.json: No space left on device 병합 저장 "
      "폴더는 병합 전 그대로입니다.");
  EXPECT_EQ(snapshot(out), before);
  EXPECT_EQ(protected_snapshot(fixture), protected_before);
}

void make_old(const fs::path& path) {
  const std::time_t two_days_ago = std::time(nullptr) - 2 * 24 * 60 * 60;
  const struct timespec times[2] = {{two_days_ago, 0}, {two_days_ago, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(SaveFolderCleanFaults, OldTemporaryFilesOfAKilledRunGoWhereTheNextRunWrites) {
  WorkspaceFixture fixture;
  fill(fixture);
  const fs::path out = fixture.root() / "out";
  const std::vector<fs::path> old_ones = {out / ".t.json.tmp-aB3dE6", out / "mnt" / ".x.json.tmp-000000",
                                          fixture.root() / ".merge_settings.json.tmp-Zz9Zz9"};
  for (const fs::path& path : old_ones) write_file(path, "half written");
  write_file(out / ".zavrin-previous.tmp-qwerty" / "t.json", "what a killed clean held");
  const std::vector<fs::path> kept = {out / ".t.json.tmp-fresh1", out / ".t.json.tmp-short",
                                      out / "user.tmp-aB3dE6", fixture.origin() / ".t.json.tmp-aB3dE6"};
  for (const fs::path& path : kept) write_file(path, "someone else's");
  for (const fs::path& path : old_ones) make_old(path);
  for (const fs::path& path : kept) make_old(path);
  make_old(out / ".zavrin-previous.tmp-qwerty");
  // Fresh after all: being written right now.
  const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  ::utimensat(AT_FDCWD, (out / ".t.json.tmp-fresh1").c_str(), now, 0);

  ProgramRun run = run_zavrin(fixture.root(), {"merge"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const fs::path& path : old_ones) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(out / ".zavrin-previous.tmp-qwerty"));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace zavrin::test
