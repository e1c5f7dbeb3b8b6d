/*
 * Checks the record that a merge leaves in the save folder, from its exact bytes to the uses made
 * of it later. The first tests write and read records by hand; the fixture then builds a small
 * workspace, analyses and merges it, and reads the record back. What the record says is compared
 * with the files on disk and with the merge's own outcome, and after edits the status check and
 * the next analysis must tell what no longer agrees with it. The analysis has to come before the
 * merge, which works on the workspace that the analysis filled.
 */
#include "runs/merge_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/sha256.h"
#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "runs/merge_run.h"
#include "runs/merge_status.h"
#include "tests/support/files.h"
#include "tests/support/recording_events.h"
#include "tests/support/text_lines.h"
#include "tests/support/workspace_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Compares whole bytes, so key order, four-space indentation, CRLF line ends and escaping are
// fixed here. A backslash is doubled, while the forward slash and the Hangul stand as they are.
TEST(MergeRecordText, TheBytesOfARecord) {
  MergeRecord record;
  record.version = "v1.0";
  record.time = "2026-12-21T01:02:03Z";
  record.origin = "C:\\Game\\Data";
  record.utility = "모드";
  record.save = "out";
  record.keep_deleted = false;
  record.mods = {"A"};
  record.written = {{"Items.json", "ab"}};
  record.inputs = {{"C:\\Game\\Data/Items.json", 12, "cd"}};
  EXPECT_EQ(merge_record_text(record), crlf_lines({
                                           "{",
                                           R"(    "version": "v1.0",)",
                                           R"(    "time": "2026-12-21T01:02:03Z",)",
                                           R"(    "folders": {)",
                                           R"(        "origin": "C:\\Game\\Data",)",
                                           R"(        "utility": "모드",)",
                                           R"(        "save": "out")",
                                           "    },",
                                           R"(    "keep_deleted": false,)",
                                           R"(    "mods": [)",
                                           R"(        "A")",
                                           "    ],",
                                           R"(    "written": [)",
                                           "        {",
                                           R"(            "path": "Items.json",)",
                                           R"(            "sha256": "ab")",
                                           "        }",
                                           "    ],",
                                           R"(    "inputs": [)",
                                           "        {",
                                           R"(            "path": "C:\\Game\\Data/Items.json",)",
                                           R"(            "size": 12,)",
                                           R"(            "sha256": "cd")",
                                           "        }",
                                           "    ]",
                                           "}",
                                       }));
}

// The time before 1970 needs the division into days to round down: -1 is day -1 with 86399 seconds
// gone, which is 23:59:59 on 31 December 1969. Rounding towards zero would leave day 0 and a
// negative second.
TEST(MergeRecordText, UtcTimes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a century's leap year
      {1798246923, "2026-12-26T01:02:03Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(utc_time_text(seconds), text) << seconds;
}

TEST(MergeRecordRead, NothingThereIsNoRecordAndABrokenOneIsAnError) {
  TempFolder dir;
  EXPECT_FALSE(read_merge_record(io::utf8_of(dir.path())).present);
  // The first text is not whole JSON; the second parses and has its version, so the reading gets
  // as far as the missing time. Both count as present, which sets a broken record apart from no
  // record.
  const std::pair<const char*, const char*> broken[] = {
      {"{", "cannot read"},
      {R"({"version": "v1.0"})", "\"time\" missing or wrong"},
  };
  for (const auto& [bytes, error] : broken) {
    write_file(dir.path() / u8".zavrin-merge-record", bytes);
    const MergeRecordRead read = read_merge_record(io::utf8_of(dir.path()));
    EXPECT_TRUE(read.present);
    EXPECT_NE(read.error.find(error), std::string::npos) << read.error;
  }
}

// One analysed and merged workspace: A and B change t.json, A adds u.json.
class MergeRecordTest : public ::testing::Test {
 protected:
  // Also called by hand in the status test, so it must build the workspace's files from nothing. A
  // keeps t.json below Data and B does not, yet both stand for the same path t.json.
  void SetUp() override {
    fixture_.set_mod_list({"A", "B"});
    fixture_.add_original("t.json", R"({"a": 1})");
    fixture_.add_mod_file("A", "Data/t.json", R"({"a": 2})");
    fixture_.add_mod_file("A", "u.json", R"({"u": 1})");
    fixture_.add_mod_file("B", "t.json", R"({"a": 3})");
    fixture_.configure(workspace_);
    workspace_.folders.paths.save = io::utf8_of(save());
  }

  // Runs both steps on the shared workspace_. A null held is a plain merge; otherwise it points to
  // what a CleanFirst answer handed over. The check on the analysis is an EXPECT because a fatal
  // assertion can stand only in a function that returns void.
  MergeOutcome analyse_and_merge(HeldContent* held = nullptr) {
    RecordingEvents events;
    EXPECT_TRUE(run_analysis(workspace_, events, {SettingsSave::Skip}).ok());
    return run_merge(workspace_, events, {SettingsSave::Skip, held});
  }

  fs::path save() const { return fixture_.root() / u8"out"; }
  fs::path record_file() const { return save() / u8".zavrin-merge-record"; }

  WorkspaceFixture fixture_;
  Workspace workspace_;
};

TEST_F(MergeRecordTest, TheRecordNamesWhatTheMergeReadAndWrote) {
  ASSERT_TRUE(analyse_and_merge().ok());
  const MergeRecordRead read = read_merge_record(io::utf8_of(save()));
  ASSERT_TRUE(read.ok()) << read.error;
  const MergeRecord& record = read.record;
  EXPECT_EQ(record.version, "v1.0");
  EXPECT_EQ(record.time.size(), 20u);
  EXPECT_EQ(record.origin, io::utf8_of(fixture_.origin()));
  EXPECT_EQ(record.utility, io::utf8_of(fixture_.utility()));
  EXPECT_EQ(record.save, io::utf8_of(save()));
  EXPECT_TRUE(record.keep_deleted);
  EXPECT_EQ(record.mods, (Strings{"A", "B"}));
  // In the walk's order: a folder's files before its sub-folders.
  ASSERT_EQ(record.written.size(), 2u);
  EXPECT_EQ(record.written[0].rel, "u.json");
  EXPECT_EQ(record.written[1].rel, "t.json");
  EXPECT_EQ(record.written[1].sha256, sha256_hex(read_file(save() / u8"t.json")));
  Strings inputs;
  for (const MergeRecord::Input& input : record.inputs) {
    inputs.push_back(input.path);
    EXPECT_EQ(input.size, read_file(io::path_from_utf8(input.path)).size()) << input.path;
    EXPECT_EQ(input.sha256, sha256_hex(read_file(io::path_from_utf8(input.path)))) << input.path;
  }
  // Each read once, in the order read: a path's original before its copies.
  EXPECT_EQ(inputs, (Strings{io::utf8_of(fixture_.mods() / u8"A" / u8"u.json"),
                             io::utf8_of(fixture_.origin() / u8"t.json"),
                             io::utf8_of(fixture_.mods() / u8"A" / u8"Data" / u8"t.json"),
                             io::utf8_of(fixture_.mods() / u8"B" / u8"t.json")}));
}

// The HTML report names the written files with the outcome's digests: they
// are the record's, path for path.
TEST_F(MergeRecordTest, TheOutcomeCarriesTheRecordsDigestOfEveryWrittenFile) {
  const MergeOutcome outcome = analyse_and_merge();
  ASSERT_TRUE(outcome.ok());
  const MergeRecordRead read = read_merge_record(io::utf8_of(save()));
  ASSERT_TRUE(read.ok()) << read.error;
  // The loop indexes three lists by one counter, so their lengths must agree first; an ASSERT ends
  // the test before an access past an end.
  ASSERT_EQ(outcome.written_sha256.size(), outcome.written_paths.size());
  ASSERT_EQ(read.record.written.size(), outcome.written_paths.size());
  for (std::size_t i = 0; i < outcome.written_paths.size(); ++i) {
    EXPECT_EQ(read.record.written[i].rel, outcome.written_paths[i]);
    EXPECT_EQ(read.record.written[i].sha256, outcome.written_sha256[i]) << outcome.written_paths[i];
  }
}

TEST_F(MergeRecordTest, AFailedMergeLeavesNoRecordAndACleanRemovesTheOldOne) {
  ASSERT_TRUE(analyse_and_merge().ok());
  // A folder where t.json belongs makes the next merge fail.
  fs::remove(save() / u8"t.json");
  // The entry x keeps the folder from being empty, so a plain fs::remove could not take it out of
  // the way.
  fs::create_directories(save() / u8"t.json" / u8"x");
  EXPECT_FALSE(analyse_and_merge().ok());
  // The first merge had written a record. It must be gone, or it would vouch for a save folder
  // that the failed merge may have partly rewritten.
  EXPECT_FALSE(fs::exists(record_file()));

  fs::remove_all(save() / u8"t.json");
  // This text is no JSON, so the read at the end succeeds only if the old file was replaced by a
  // new record.
  write_file(record_file(), "an old record");
  FolderAnswerResult answer = apply_folder_answer(io::utf8_of(save()), FolderAnswer::CleanFirst);
  ASSERT_TRUE(answer.ok()) << answer.error;
  ASSERT_TRUE(analyse_and_merge(&answer.held).ok());
  EXPECT_TRUE(read_merge_record(io::utf8_of(save())).ok());
}

// One edit after a merge and the status it must lead to. The lists are filled by position, so
// empty braces in the cases stand for earlier lists; a list left out is expected to be empty.
struct StatusCase {
  const char* name;
  std::function<void(WorkspaceFixture&, const fs::path& save)> change;
  MergeStatus::State state;
  Strings results_changed = {}, results_removed = {}, inputs_changed = {}, inputs_removed = {};
  Strings mods_added = {}, mods_removed = {};
};

TEST_F(MergeRecordTest, TheStatusNamesWhatChangedSinceTheMerge) {
  const StatusCase cases[] = {
      {"untouched", [](WorkspaceFixture&, const fs::path&) {}, MergeStatus::State::Current},
      {"a mod file edited",
       [](WorkspaceFixture& f, const fs::path&) { f.add_mod_file("B", "t.json", R"({"a": 4})"); },
       MergeStatus::State::Stale,
       {},
       {},
       {"B/t.json"}},
      {"a merged file edited and one removed",
       [](WorkspaceFixture&, const fs::path& save) {
         write_file(save / u8"t.json", "{}");
         fs::remove(save / u8"u.json");
       },
       MergeStatus::State::Stale,
       {"t.json"},
       {"u.json"}},
      {"an original removed",
       [](WorkspaceFixture& f, const fs::path&) { fs::remove(f.origin() / u8"t.json"); },
       MergeStatus::State::Stale,
       {},
       {},
       {},
       {"t.json"}},
      {"a mod added and one disabled",
       [](WorkspaceFixture& f, const fs::path&) {
         // C is added and A is gone from the list. A's files are still on disk, so they are not
         // reported as removed inputs, and C's copy was no input of the merge, so it appears
         // through its mod's name alone.
         f.set_mod_list({"B", "C"});
         f.add_mod_file("C", "t.json", R"({"a": 9})");
       },
       MergeStatus::State::Stale,
       {},
       {},
       {},
       {},
       {"C"},
       {"A"}},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new tree: this removes the former case's edits, save folder and
    // record, and SetUp then writes the files again.
    fs::remove_all(fixture_.root());
    SetUp();
    ASSERT_TRUE(analyse_and_merge().ok());
    c.change(fixture_, save());
    const MergeStatus status = check_merge_status(workspace_.folders);
    EXPECT_EQ(status.state, c.state) << status.error;
    // Input paths below the mods folder, as the cases name them.
    auto shorter = [&](const Strings& paths) {
      Strings cut;
      for (const std::string& path : paths) {
        // The cut is made on the text, so it also works for a file that has been removed. B's
        // t.json below the mods folder becomes B/t.json; an original lies outside that folder,
        // gives a path starting with .., and is cut against the original folder instead, which
        // leaves t.json.
        fs::path relative = io::path_from_utf8(path).lexically_relative(fixture_.mods());
        if (relative.empty() || *relative.begin() == u8"..")
          relative = io::path_from_utf8(path).lexically_relative(fixture_.origin());
        cut.push_back(io::generic_utf8_of(relative));
      }
      return cut;
    };
    EXPECT_EQ(status.results_changed, c.results_changed);
    EXPECT_EQ(status.results_removed, c.results_removed);
    EXPECT_EQ(shorter(status.inputs_changed), c.inputs_changed);
    EXPECT_EQ(shorter(status.inputs_removed), c.inputs_removed);
    EXPECT_EQ(status.mods_added, c.mods_added);
    EXPECT_EQ(status.mods_removed, c.mods_removed);
    EXPECT_TRUE(status.folders_changed.empty());
  }
}

TEST_F(MergeRecordTest, TheAnalysisCountsAStaleMergeForTheCompletionBox) {
  ASSERT_TRUE(analyse_and_merge().ok());
  fixture_.add_mod_file("B", "t.json", R"({"a": 4})");
  write_file(save() / u8"u.json", "{}");
  fixture_.set_mod_list({"A", "B", "C"});
  fixture_.add_mod_file("C", "v.json", "{}");
  RecordingEvents events;
  AnalysisOptions options;
  options.settings_save = SettingsSave::Skip;
  options.last_merge = LastMergeCheck::Look;
  const AnalysisOutcome outcome = run_analysis(workspace_, events, options);
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome.last_merge.stale);
  // The edited t.json of B and what mod C brings in are the two inputs; the overwritten u.json is
  // the one result.
  EXPECT_EQ(analysis_completion_text(outcome),
            std::string(kAnalysisDoneText) + "\n마지막 병합 이후 변경됨: 입력 2개, 결과 1개");

  // Without being asked, and with a current merge, the box says nothing more.
  options.last_merge = LastMergeCheck::Skip;
  EXPECT_FALSE(run_analysis(workspace_, events, options).last_merge.stale);
  options.last_merge = LastMergeCheck::Look;
  // A new merge writes a new record of the present inputs and results, so the next look finds
  // nothing changed.
  ASSERT_TRUE(run_merge(workspace_, events, {SettingsSave::Skip}).ok());
  EXPECT_EQ(analysis_completion_text(run_analysis(workspace_, events, options)), kAnalysisDoneText);
}

}  // namespace
}  // namespace zavrin::test
