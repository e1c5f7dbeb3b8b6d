// Careless calls of zavrin: an option whose value was forgotten, so that the
// next option would be taken for it; a report that cannot reach standard
// output; enabled mod names that are no folder names. Each must end as the
// help says, and nothing may be written where the call did not mean it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

// Sets up an original t.json and a mod M1 that changes a from 1 to 2, so a merge has something to
// write and a run that wrongly goes ahead would show.
void fill(WorkspaceFixture& fixture) {
  fixture.set_mod_list({"M1"});
  fixture.add_original("t.json", R"({"a": 1})");
  fixture.add_mod_file("M1", "t.json", R"({"a": 2})");
  write_paths_file(fixture);
}

struct WrongCallCase {
  // args[0] is the command and args[1] the option at fault; the trace and the usage check read
  // them by place.
  std::vector<std::string> args;
  std::string problem;  // the first line on standard error
};

TEST(CallFaults, AValueThatBeginsWithTwoDashesIsAWrongCallAndNothingIsWritten) {
  WorkspaceFixture fixture;
  fill(fixture);
  const WrongCallCase cases[] = {
      {{"merge", "--save", "--clean"},
       "zavrin: option --save needs a value (one that begins with -- is written --save=VALUE)"},
      {{"analyze", "--report", "--no-save-settings"},
       "zavrin: option --report needs a value (one that begins with -- is written --report=VALUE)"},
      {{"merge", "--origin", "--no-origin"},
       "zavrin: option --origin needs a value (one that begins with -- is written --origin=VALUE)"},
      {{"analyze", "--settings", "--paths", "p.ini"},
       "zavrin: option --settings needs a value (one that begins with -- is written --settings=VALUE)"},
  };
  for (const WrongCallCase& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // Taken anew for each case, so a file left by one wrong call is not blamed on the next.
    const Snapshot before = snapshot(fixture.root());
    ProgramRun run = run_zavrin(fixture.root(), c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0], c.problem);
    // rfind with position 0 matches only at the start of the line, so the rest of the usage text
    // is left open.
    EXPECT_EQ(lines[1].rfind("usage: zavrin " + c.args[0], 0), 0u) << lines[1];
    EXPECT_EQ(snapshot(fixture.root()), before);
  }
}

TEST(CallFaults, AValueWrittenWithAnEqualsSignMayBeginWithTwoDashes) {
  WorkspaceFixture fixture;
  fill(fixture);
  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--save=--clean"});
  EXPECT_EQ(run.status, 0) << run.err;
  // What follows the equals sign is taken as it stands, so the merge lands in a folder named
  // --clean under the root.
  EXPECT_EQ(merged_files(fixture.root() / u8"--clean"),
            (FolderContents{{"t.json", crlf_lines({"{", R"(    "a": 2)", "}"})}}));
}

TEST(CallFaults, AReportThatCannotReachStandardOutputFailsAsTheHelpSays) {
  // Writes to this Linux device fail as if the disk were full; where it does not exist the test
  // cannot provoke the failure.
  if (!fs::exists(u8"/dev/full")) GTEST_SKIP() << "no /dev/full";
  WorkspaceFixture fixture;
  fill(fixture);
  for (const char* command : {"analyze", "merge"}) {
    SCOPED_TRACE(command);
    ChildSetup setup;
    setup.dir = fixture.root();
    setup.stdout_file = u8"/dev/full";
    ProgramRun run = run_program(ZAVRIN_EXECUTABLE, {command, "--report", "-"}, setup);
    // 1 for a run that failed, where a wrong call gives 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err), std::vector<std::string>{"zavrin: cannot write to standard output"});
    // The merge stops before it writes anything.
    EXPECT_FALSE(fs::exists(fixture.root() / u8"out"));
  }
}

TEST(CallFaults, EnabledModNamesThatAreNoFolderNamesAreNamedAndPassedOver) {
  WorkspaceFixture fixture;
  fill(fixture);
  // Order and flag entries pair up by number. Entry 4 has a slash in its name too, but its flag is
  // 0, so no warning about it is expected.
  write_file(fixture.utility() / u8"config" / u8"config.ini",
             "[order]\r\n0 = M1\r\n1 = ../../origin\r\n2 = a/b\r\n3 = .\r\n4 = Off/x\r\n"
             "[flag]\r\n0 = 1\r\n1 = 1\r\n2 = 1\r\n3 = 1\r\n4 = 0\r\n");
  // The run saves merge_settings.json, so only what must stay untouched is compared.
  const Snapshot before = protected_snapshot(fixture);
  ProgramRun run = run_zavrin(fixture.root(), {"analyze"});
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so the warnings must come in list order, and the count of 1 mod
  // covers M1 alone.
  EXPECT_EQ(lines_of(run.err),
            (std::vector<std::string>{
                "zavrin: warning: 폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: '../../origin'",
                "zavrin: warning: 폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: 'a/b'",
                "zavrin: warning: 폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: '.'",
                "zavrin: analysed 1 file of 1 mod; settings saved to merge_settings.json"}));
  EXPECT_EQ(protected_snapshot(fixture), before);
}

}  // namespace
}  // namespace zavrin::test
