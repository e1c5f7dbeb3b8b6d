// Pipes, devices and files too large for memory where the program reads:
// a data file of a mod or of the game, the settings file and the paths
// file. Only regular files are read, and they are opened without waiting,
// so nothing hangs (the window would stay locked) and nothing grows without
// bound; an allocation that fails is an ordinary read failure, never an
// abort.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1"});
  fixture.add_original("t.json", R"({"a": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 2})");
  write_paths_file(fixture);
}

void make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

TEST(SpecialFileFaults, APipeOrADeviceNamedLikeADataFileIsUnreadableAndNeverWaitedFor) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& x_json);
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& x) { make_fifo(x); }},
      {"a link to /dev/zero", [](const fs::path& x) { fs::create_symlink("/dev/zero", x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    c.make(fixture.mods() / "M1" / "x.json");
    const Snapshot before = protected_snapshot(fixture);
    ProgramRun run = run_zavrin(fixture.root(), {"merge"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines_of(run.err), (std::vector<std::string>{
                                     "zavrin: warning: not written, nothing of it could be read: x.json",
                                     "zavrin: merged 1 file into out, 1 not written (analysed 2 files of 1 "
                                     "mod); settings saved to merge_settings.json"}));
    EXPECT_EQ(protected_snapshot(fixture), before);
    EXPECT_NE(read_file(fixture.settings_file()).find("\"x.json\""), std::string::npos);
  }
}

TEST(SpecialFileFaults, APipeInTheOriginalFolderCountsAsNoOriginal) {
  WorkspaceFixture fixture;
  fill(fixture);
  make_fifo(fixture.origin() / "new.json");
  fixture.add_mod_file("M1", "new.json", R"({"n": 1})");
  ProgramRun run = run_zavrin(fixture.root(), {"analyze", "--report", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"("status": "모드에 의해 추가됨",)"), std::string::npos) << run.out;
}

struct SettingsCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* reason;
};

TEST(SpecialFileFaults, APipeOrADeviceAsTheSettingsFileIsReportedAndLeftInPlace) {
  const SettingsCase cases[] = {
      {"a pipe", [](const fs::path& file) { make_fifo(file); }, "Not a regular file"},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       "Not a regular file"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceFixture fixture;
    fill(fixture);
    c.make(fixture.settings_file());
    const fs::file_status kind = fs::symlink_status(fixture.settings_file());
    ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              std::string("설정 파일 로드 실패: cannot read merge_settings.json: ") + c.reason + "\n");
    EXPECT_EQ(
        lines_of(run.err),
        std::vector<std::string>{std::string("zavrin: 설정 저장 중 오류 발생: the settings file "
                                             "merge_settings.json could not be read and could not be kept "
                                             "(cannot read merge_settings.json: ") +
                                 c.reason + "); it was not replaced (merge_settings.json)"});
    EXPECT_EQ(fs::symlink_status(fixture.settings_file()).type(), kind.type());
  }
}

TEST(SpecialFileFaults, APipeAsThePathsFileIsWarnedAboutAndPassedOver) {
  WorkspaceFixture fixture;
  fill(fixture);
  fs::remove(fixture.root() / "paths_config.ini");
  make_fifo(fixture.root() / "paths_config.ini");
  ProgramRun run = run_zavrin(fixture.root(), {"analyze", "--origin", "origin", "--utility", "utility"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      lines_of(run.err),
      (std::vector<std::string>{"zavrin: warning: paths_config.ini could not be read, its folders are not "
                                "used: cannot read paths_config.ini: Not a regular file",
                                "zavrin: analysed 1 file of 1 mod; settings saved to merge_settings.json"}));
}

// The address space zavrin may have here: plenty for the fixture, far less
// than the inputs below need.
constexpr std::size_t kAddressSpace = std::size_t{256} << 20;

TEST(SpecialFileFaults, InputsTooLargeForMemoryAreReadFailuresNotAborts) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  WorkspaceFixture fixture;
  fill(fixture);
  // Sparse: a gigabyte that uses no disk.
  write_file(fixture.mods() / "M1" / "huge.json", "");
  fs::resize_file(fixture.mods() / "M1" / "huge.json", std::uintmax_t{1} << 30);
  write_file(fixture.settings_file(), "");
  fs::resize_file(fixture.settings_file(), std::uintmax_t{1} << 30);
  ChildSetup setup;
  setup.dir = fixture.root();
  setup.address_space = kAddressSpace;
  ProgramRun run = run_program(ZAVRIN_EXECUTABLE, {"merge", "--no-save-settings"}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "설정 파일 로드 실패: cannot read merge_settings.json: Not enough memory to read it\n");
  EXPECT_EQ(lines_of(run.err),
            (std::vector<std::string>{"zavrin: warning: not written, nothing of it could be read: huge.json",
                                      "zavrin: merged 1 file into out, 1 not written (analysed 2 files of 1 "
                                      "mod); settings not saved"}));
}

// Read whole, but too large to parse into memory: the reader's own
// allocations fail.
TEST(SpecialFileFaults, ASettingsFileTooLargeToParseIsAReadFailure) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  WorkspaceFixture fixture;
  fill(fixture);
  // Its bytes fit, their copy as a member name too, but not both.
  const std::size_t length = kAddressSpace / 2 - (std::size_t{16} << 20);
  write_file(fixture.settings_file(), "{\"" + std::string(length, 'x') + "\": {}}");
  ChildSetup setup;
  setup.dir = fixture.root();
  setup.address_space = kAddressSpace;
  ProgramRun run = run_program(ZAVRIN_EXECUTABLE, {"analyze", "--no-save-settings"}, setup);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "설정 파일 로드 실패: Out of memory while reading (line 1, column 1)\n");
}

}  // namespace
}  // namespace zavrin::test
