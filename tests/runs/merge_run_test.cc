/*
 * Checks the merge from selections to bytes on disk, together with the start check, the folder
 * question and the completion text around it. A typical test writes originals and mod files, calls
 * analyse to fill the registry, changes selections there, and then merges into out below the
 * fixture root. The order matters: the merge applies changes by the keys the analysis found, while
 * a mod file edited after the analysis is met in its new state. Helpers and tests share workspace_
 * for the registry and folders, and events_ for what the merges reported.
 */
#include "runs/merge_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "runs/merge_record.h"
#include "tests/support/files.h"
#include "tests/support/recording_events.h"
#include "tests/support/text_lines.h"
#include "tests/support/workspace_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Rels = std::vector<std::string>;

// A workspace on disk, analysed, whose selections a test changes before it
// merges into <root>/out.
class MergeRunTest : public ::testing::Test {
 protected:
  // With false the workspace has no original folder, and the mods' copies alone decide the base.
  explicit MergeRunTest(bool with_origin = true) : fixture_(with_origin) {}

  void analyse() {
    fixture_.configure(workspace_);
    workspace_.folders.paths.save = save().string();
    // The analysis reports to its own events, so events_ holds the merge's lines alone and tests
    // can compare it whole.
    RecordingEvents events;
    AnalysisOutcome outcome = run_analysis(workspace_, events, {SettingsSave::Skip});
    ASSERT_TRUE(outcome.ok()) << outcome.error;
  }

  // Gives a reference into the registry itself, so what a test changes through it is what the next
  // merge reads.
  FileEntry& entry(const std::string& mod, const std::string& rel) {
    FileEntry* found = workspace_.registry.file_registry.find(file_row_id(mod, rel));
    EXPECT_NE(found, nullptr) << mod << " " << rel;
    return *found;
  }

  // Deselects the change record with `change_key` in the entry and applies
  // the state rule, as the change detail window does.
  void deselect(const std::string& mod, const std::string& rel, const std::string& change_key) {
    FileEntry& file = entry(mod, rel);
    bool found = false;
    for (ChangeRecord& change : file.changes) {
      // A key is the kind and the member joined by a bar, as in DELETE|gone. The loop runs on
      // after a match, so records sharing the key are all deselected.
      if (change.change_key() == change_key) {
        change.selected = false;
        found = true;
      }
    }
    EXPECT_TRUE(found) << change_key;
    // Brings checked_state in line with the flags; with one of three changes off, the entry
    // becomes partial.
    update_entry_state(file);
  }

  // Sets the state and the flags together, without the state rule. Flags become true for kStateAll
  // and false for anything else, so kStatePartial would leave an entry with no change selected.
  void set_state(const std::string& mod, const std::string& rel, std::string_view state) {
    FileEntry& file = entry(mod, rel);
    file.checked_state = std::string(state);
    for (ChangeRecord& change : file.changes) change.selected = state == kStateAll;
  }

  // keep_deleted is the opposite of apply_deletions. Because success is expected here, a test of a
  // failing merge calls run_merge itself.
  MergeOutcome merge(bool apply_deletions, SettingsSave settings_save = SettingsSave::Skip,
                     HeldContent* held = nullptr) {
    workspace_.keep_deleted = !apply_deletions;
    MergeOutcome outcome = run_merge(workspace_, events_, {settings_save, held});
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    return outcome;
  }

  fs::path save() const { return fixture_.root() / u8"out"; }
  std::string written(const std::string& rel) const { return read_file(save() / io::path_from_utf8(rel)); }

  WorkspaceFixture fixture_;
  Workspace workspace_;
  RecordingEvents events_;
};

// TEST_F builds its fixture without arguments, so the choice of no original folder needs a class
// of its own.
class MergeRunWithoutOriginTest : public MergeRunTest {
 protected:
  MergeRunWithoutOriginTest() : MergeRunTest(false) {}
};

// hp goes from 10 to 20 by A and to 30 by B, the later mod. B has no member called new, but
// deletions are off, so A's addition stays.
TEST_F(MergeRunTest, LaterModsWinAndTheBytesAreTheWrittenLayout) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"hp": 10, "mp": 5, "name": "원본"})");
  fixture_.add_mod_file("A", "Data/t.json", R"({"hp": 20, "mp": 5, "name": "원본", "new": [1, 2.5]})");
  fixture_.add_mod_file("B", "t.json", R"({"hp": 30, "mp": 5, "name": "원본"})");
  analyse();
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.written_paths, Rels{"t.json"});
  EXPECT_TRUE(outcome.unread_paths.empty());
  EXPECT_EQ(written("t.json"),
            crlf_lines({"{", R"(    "hp": 30,)", R"(    "mp": 5,)", R"(    "name": "원본",)",
                        R"(    "new": [)", "        1,", "        2.5", "    ]", "}"}));
}

// Spellings that differ only in letter case are one file: one merged file
// under the original's spelling on disk, else the first carrier's, so that
// no mod's changes are lost when the game's file system takes both for one.
TEST_F(MergeRunTest, SpellingsThatFoldAlikeMergeIntoOneFileUnderTheOriginalsName) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("Sub/Items.json", R"({"a": 1, "b": 1, "gone": 1})");
  fixture_.add_mod_file("A", "sub/items.json", R"({"a": 2, "b": 1})");
  fixture_.add_mod_file("B", "SUB/ITEMS.JSON", R"({"a": 2, "b": 3})");
  analyse();
  // A deselected deletion under one spelling protects the member under every
  // spelling.
  deselect("A", "sub/items.json", "DELETE|gone");
  // B lacks gone as well and its deletion stays selected, yet gone is kept with deletions on: one
  // deselected deletion is enough.
  const MergeOutcome outcome = merge(true);
  EXPECT_EQ(outcome.written_paths, Rels{"Sub/Items.json"});
  EXPECT_EQ(merged_files(save()),
            (FolderContents{{"Sub/Items.json", crlf_lines({"{", R"(    "a": 2,)", R"(    "b": 3,)",
                                                           R"(    "gone": 1)", "}"})}}));
}

TEST_F(MergeRunWithoutOriginTest, WithoutAnOriginalTheFirstCarriersSpellingIsWritten) {
  fixture_.set_mod_list({"A", "B", "C"});
  fixture_.add_mod_file("A", "Items.json", R"({"a": 1})");
  fixture_.add_mod_file("B", "items.json", R"({"a": 2})");
  fixture_.add_mod_file("C", "ITEMS.json", R"({"b": 3})");
  analyse();
  // The name does not follow the selections: A left out, still A's spelling.
  set_state("A", "Items.json", kStateNone);
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.written_paths, Rels{"Items.json"});
  // a is missing although B is selected: in the analysis B's a was a change of A's addition, and
  // with A left out the merge meets it as an addition under another key. C's b was an addition
  // both times.
  EXPECT_EQ(merged_files(save()), (FolderContents{{"Items.json", crlf_lines({"{", R"(    "b": 3)", "}"})}}));
}

TEST_F(MergeRunTest, OnlySelectedChangeKeysAreApplied) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("t.json", R"({"a": 1, "b": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2, "b": 2, "c": 3})");
  analyse();
  // a and c keep their selection and are applied, giving 2 and 3; b stays at the original's 1.
  deselect("A", "t.json", "CHANGE|b");
  EXPECT_EQ(entry("A", "t.json").checked_state, kStatePartial);
  merge(true);
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "a": 2,)", R"(    "b": 1,)", R"(    "c": 3)", "}"}));
}

TEST_F(MergeRunTest, AChangeSeenUnderAnotherKeyThanInTheAnalysisIsNotApplied) {
  // B's CHANGE of "x" was found against A's addition; A is left out, so the
  // merge meets "x" as an addition of B, which nobody selected.
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 1, "x": 1})");
  fixture_.add_mod_file("B", "t.json", R"({"a": 1, "x": 2})");
  analyse();
  set_state("A", "t.json", kStateNone);
  merge(false);
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "a": 1)", "}"}));
}

TEST_F(MergeRunTest, DeletionsOnlyWithApplyDeletionsAndNeverWhenDeselectedInAnyMod) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"keep": 1, "x": 1, "y": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"keep": 1})");
  fixture_.add_mod_file("B", "t.json", R"({"keep": 1})");
  analyse();
  // Both mods delete x and y; the user keeps x in A only.
  deselect("A", "t.json", "DELETE|x");

  merge(false);
  EXPECT_EQ(written("t.json"),
            crlf_lines({"{", R"(    "keep": 1,)", R"(    "x": 1,)", R"(    "y": 1)", "}"}));
  // The same analysis and selections serve a second merge, so what differs comes from the
  // deletions being applied: y goes, x stays.
  merge(true);
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "keep": 1,)", R"(    "x": 1)", "}"}));
}

// y ends as the original's 1, since A's change to 2 is left out and B has the same value as the
// original.
TEST_F(MergeRunTest, AnEntryInStateNoneProtectsItsDeletionsAndContributesNothing) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"x": 1, "y": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"y": 2})");
  fixture_.add_mod_file("B", "t.json", R"({"y": 1})");
  analyse();
  set_state("A", "t.json", kStateNone);
  merge(true);
  // B deletes x too, but A's deselected deletion of x protects it.
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "x": 1,)", R"(    "y": 1)", "}"}));
}

// The two off.json entries are in the registry but take no part, and kept.json is in no mod, so
// neither path reaches the save folder. The leading Data of A's path is not part of the written
// one.
TEST_F(MergeRunTest, AFileAddedByAModIsWrittenWholeAndUntouchedPathsAreNotWritten) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("kept.json", R"({"a": 1})");
  fixture_.add_original("off.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "Data/sub/new.json", R"([{"id": 1}, "x"])");
  fixture_.add_mod_file("A", "off.json", R"({"a": 2})");
  fixture_.add_mod_file("B", "off.json", R"({"a": 3})");
  analyse();
  set_state("A", "off.json", kStateNone);
  set_state("B", "off.json", kStateNone);
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.written_paths, Rels{"sub/new.json"});
  EXPECT_EQ(written("sub/new.json"),
            crlf_lines({"[", "    {", R"(        "id": 1)", "    },", R"(    "x")", "]"}));
  EXPECT_FALSE(fs::exists(save() / u8"off.json"));
  EXPECT_FALSE(fs::exists(save() / u8"kept.json"));
}

TEST_F(MergeRunTest, PathsAreWrittenInTheOrderOfTheirFirstTakingPartEntry) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("a.json", R"({"v": 0})");
  fixture_.add_original("z.json", R"({"v": 0})");
  fixture_.add_mod_file("A", "z.json", R"({"v": 1})");
  fixture_.add_mod_file("A", "m.json", R"({"v": 1})");
  fixture_.add_mod_file("B", "a.json", R"({"v": 2})");
  fixture_.add_mod_file("B", "m.json", R"({"v": 2})");
  fixture_.add_mod_file("B", "z.json", R"({"v": 2})");
  analyse();
  // With A's z.json selected, the order would be m, z, a. Left out, z.json first takes part
  // through B's entry, the last row.
  set_state("A", "z.json", kStateNone);
  const MergeOutcome outcome = merge(false);
  // Registry order is A/m, A/z, B/a, B/m, B/z; A/z takes no part.
  EXPECT_EQ(outcome.written_paths, (Rels{"m.json", "a.json", "z.json"}));
}

// An empty array still gives the kind of the base: the object and the number are added to a list,
// and no object is made in its place.
TEST_F(MergeRunTest, EmptyArrayOriginalStaysAnArray) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("list.json", "[]");
  fixture_.add_mod_file("A", "list.json", R"([{"id": 7, "v": 1}, 3])");
  analyse();
  merge(false);
  EXPECT_EQ(written("list.json"),
            crlf_lines({"[", "    {", R"(        "id": 7,)", R"(        "v": 1)", "    },", "    3", "]"}));
}

// Neither 0 nor null can hold members, so the base becomes {} and A's member is added to it.
TEST_F(MergeRunTest, AnEmptyScalarOriginalBecomesAnEmptyObject) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("zero.json", "0");
  fixture_.add_original("null.json", "null");
  fixture_.add_mod_file("A", "zero.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "null.json", R"({"a": 1})");
  analyse();
  merge(false);
  EXPECT_EQ(written("zero.json"), crlf_lines({"{", R"(    "a": 1)", "}"}));
  EXPECT_EQ(written("null.json"), crlf_lines({"{", R"(    "a": 1)", "}"}));
}

// An original that cannot be read differs from one that does not exist. With none, a mod's file is
// written whole; here that could drop what the original holds, so the path is reported and what
// lies in the save folder is left alone.
TEST_F(MergeRunTest, AnOriginalThatExistsButCannotBeReadIsNotWrittenOver) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("broken.json", "{ not json");
  fs::create_directories(fixture_.origin() / u8"folder.json");  // exists, cannot be read
  fixture_.add_original("fine.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "broken.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "folder.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "fine.json", R"({"a": 2})");
  write_file(save() / u8"broken.json", "what the save folder held");
  analyse();
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.unread_paths, (Rels{"broken.json", "folder.json"}));
  EXPECT_EQ(outcome.written_paths, Rels{"fine.json"});
  EXPECT_EQ(written("broken.json"), "what the save folder held");
  EXPECT_FALSE(fs::exists(save() / u8"folder.json"));
}

// The other folder would show itself in the output: taken as the base, it would give b as 9 and
// add c. The result keeps b at 1, from the original folder that analyse used.
TEST_F(MergeRunTest, TheBasesComeFromTheOriginalFolderOfTheAnalysis) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("t.json", R"({"a": 1, "b": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2, "b": 1})");
  write_file(fixture_.root() / u8"other" / u8"t.json", R"({"a": 1, "b": 9, "c": 9})");
  analyse();
  workspace_.folders.paths.origin = (fixture_.root() / u8"other").string();
  merge(false);
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "a": 2,)", R"(    "b": 1)", "}"}));
}

// A's copy does not parse and B's null gives no kind, so C's array decides and the base is a list.
TEST_F(MergeRunWithoutOriginTest, TheFirstCopyThatReadsGivesTheKindOfTheBase) {
  fixture_.set_mod_list({"A", "B", "C"});
  fixture_.add_mod_file("A", "t.json", "[1, oops");
  fixture_.add_mod_file("B", "t.json", "null");
  fixture_.add_mod_file("C", "t.json", R"([{"id": 1}])");
  analyse();
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.written_paths, Rels{"t.json"});
  EXPECT_EQ(written("t.json"), crlf_lines({"[", "    {", R"(        "id": 1)", "    }", "]"}));
}

TEST_F(MergeRunWithoutOriginTest, APathWithNoReadableCopyIsNotWrittenAndReported) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_mod_file("A", "bad.json", "{ broken");
  // A null copy is valid JSON but counts as unreadable here, like the broken one beside it.
  fixture_.add_mod_file("B", "bad.json", "null");
  fixture_.add_mod_file("A", "good.json", R"({"a": 1})");
  fixture_.add_mod_file("B", "off.json", R"({"a": 1})");
  // A copy that reads but takes no part does not count.
  fixture_.add_mod_file("A", "off.json", "{ broken");
  write_file(save() / u8"bad.json", "kept");
  analyse();
  set_state("B", "off.json", kStateNone);
  const MergeOutcome outcome = merge(false);
  EXPECT_EQ(outcome.unread_paths, (Rels{"bad.json", "off.json"}));
  EXPECT_EQ(outcome.written_paths, Rels{"good.json"});
  EXPECT_EQ(written("bad.json"), "kept");
  EXPECT_FALSE(fs::exists(save() / u8"off.json"));
  EXPECT_EQ(
      merge_completion_text(outcome),
      "선택된 항목의 정밀 병합이 완료되었습니다.\n\n읽을 수 없어 저장하지 않은 파일:\nbad.json\noff.json");
}

// Three entries exist and two take part, so the total is 2. The count shown with an entry is the
// number already done, and 2/2 belongs to the saving step.
TEST_F(MergeRunTest, ProgressPerTakingPartEntryThenSavingThenFinish) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2})");
  fixture_.add_mod_file("B", "t.json", R"({"a": 3})");
  fixture_.add_mod_file("B", "u.json", R"({"a": 3})");
  analyse();
  set_state("B", "t.json", kStateNone);
  merge(false);
  EXPECT_EQ(events_.lines, (Rels{"progress 0/2 [병합 중: t.json (A)] [t.json]",
                                 "progress 1/2 [병합 중: u.json (B)] [u.json]",
                                 "progress 2/2 [최종 파일 저장 중...] []", "finish_merge ok"}));
  EXPECT_EQ(events_.finishes, 1u);
}

// Paths met in another order than their weight, an unreadable original, a
// copy that changed since the analysis, deselected deletions: the merge on
// many threads writes what it writes on one, in the same order, with the
// same hand-overs.
TEST_F(MergeRunTest, EveryNumberOfThreadsWritesAndHandsOverTheSameAsOne) {
  Rels mods;
  for (int m = 0; m < 6; ++m) mods.push_back("M" + std::to_string(m));
  fixture_.set_mod_list(mods);
  fixture_.add_original("broken.json", "{ not json");
  for (int p = 0; p < 8; ++p) {
    // Gives d0/t0.json, d1/t1.json, d0/t2.json and so on. A walk meets the d0 files first, while
    // the row count grows with p, from 4 to 32, so walk order and size order differ.
    const std::string rel = "d" + std::to_string(p % 2) + "/t" + std::to_string(p) + ".json";
    std::string rows;
    for (int r = 0; r < 4 * (p + 1); ++r)
      rows += (r > 0 ? ", " : "") + std::string(R"({"id": )") + std::to_string(r) + "}";
    fixture_.add_original(rel, R"({"keep": 1, "rows": [)" + rows + "]}");
    for (int m = 0; m < 6; ++m) {
      // Lets a mod carry a path when both numbers are even or both odd, so each of the eight paths
      // has three copies: from M0, M2 and M4 for t0, from M1, M3 and M5 for t1.
      if ((m + p) % 2 != 0) continue;
      // The copy has no keep and, of the original rows, id 1 alone, so it brings deletions as well
      // as an altered row, a new row and a new member. The new row's id, 100 + m, and the new
      // member's name differ from mod to mod.
      fixture_.add_mod_file(mods[m], rel,
                            R"({"rows": [{"id": 1, "v": )" + std::to_string(m) + R"(}, {"id": )" +
                                std::to_string(100 + m) + R"(}], "m)" + std::to_string(m) + R"(": 1})");
    }
  }
  fixture_.add_mod_file("M1", "broken.json", R"({"a": 1})");
  fixture_.add_mod_file("M3", "added.json", R"([1, 2])");
  fixture_.add_mod_file("M4", "added.json", R"([3])");
  analyse();
  deselect("M2", "d0/t0.json", "DELETE|keep");
  // Written after the analysis, so the merge finds a copy that it can no longer parse. It must go
  // on without that copy and report it in unread_copies.
  fixture_.add_mod_file("M3", "d1/t1.json", "{ changed since");

  struct Merged {
    MergeOutcome outcome;
    Rels events;
    FolderContents files;
    Rels record;  // the record's inputs, then its written files, in its order
  };
  std::vector<Merged> runs;
  for (std::size_t jobs : {1, 8}) {
    // Each run gets its own folder, out1 or out8, so files left by the first cannot hide a file
    // that the second failed to write.
    workspace_.folders.paths.save =
        io::utf8_of(fixture_.root() / io::path_from_utf8("out" + std::to_string(jobs)));
    workspace_.keep_deleted = false;
    RecordingEvents events;
    MergeOptions options;
    options.settings_save = SettingsSave::Skip;
    options.jobs = jobs;
    // Initialisers in braces are evaluated from left to right, so run_merge has ended before
    // events.lines is copied.
    Merged merged{run_merge(workspace_, events, options), events.lines, {}, {}};
    ASSERT_TRUE(merged.outcome.ok()) << merged.outcome.error;
    merged.files = merged_files(io::path_from_utf8(workspace_.folders.paths.save));
    const MergeRecordRead read = read_merge_record(workspace_.folders.paths.save);
    ASSERT_TRUE(read.ok()) << read.error;
    for (const MergeRecord::Input& input : read.record.inputs)
      merged.record.push_back(input.path + " " + std::to_string(input.size) + " " + input.sha256);
    for (const MergeRecord::Written& written : read.record.written)
      merged.record.push_back(written.rel + " " + written.sha256);
    runs.push_back(std::move(merged));
  }
  EXPECT_EQ(runs[0].outcome.unread_paths, Rels{"broken.json"});
  ASSERT_EQ(runs[0].outcome.unread_copies.size(), 1u);
  // The eight generated paths and added.json make nine files; broken.json is not written.
  EXPECT_EQ(runs[0].files.size(), 9u);
  EXPECT_EQ(runs[0].record.size(), 35u + 9u);
  EXPECT_EQ(runs[1].outcome.written_paths, runs[0].outcome.written_paths);
  EXPECT_EQ(runs[1].outcome.unread_paths, runs[0].outcome.unread_paths);
  EXPECT_EQ(merge_warning_lines(runs[1].outcome), merge_warning_lines(runs[0].outcome));
  EXPECT_EQ(runs[1].events, runs[0].events);
  EXPECT_EQ(runs[1].files, runs[0].files);
  // The pool reads in any order; the record lists its inputs as one thread reads them.
  EXPECT_EQ(runs[1].record, runs[0].record);
}

// The saving step and the finish are still reported, with a total of 0, though no folder is made.
TEST_F(MergeRunTest, NothingTakingPartWritesNothingAndCreatesNoFolder) {
  fixture_.set_mod_list({"A"});
  fixture_.add_mod_file("A", "t.json", R"({"a": 2})");
  analyse();
  set_state("A", "t.json", kStateNone);
  const MergeOutcome outcome = merge(false);
  EXPECT_TRUE(outcome.written_paths.empty());
  EXPECT_FALSE(fs::exists(save()));
  EXPECT_EQ(events_.lines, (Rels{"progress 0/0 [최종 파일 저장 중...] []", "finish_merge ok"}));
}

TEST_F(MergeRunTest, AnswerNoReplacesSamePathsOnlyAnswerYesEmptiesTheFolderFirst) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("t.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2})");
  write_file(save() / u8"t.json", "old");
  write_file(save() / u8"other" / u8"x.json", "other");
  analyse();

  MergeStart start = check_merge_start(workspace_);
  ASSERT_TRUE(start.ready()) << start.message;
  EXPECT_TRUE(start.ask_folder_question);
  EXPECT_EQ(
      folder_question_text(save().string()),
      "[예] 폴더 완전히 삭제 후 병합\n[아니오] 기존 파일 유지 및 덮어쓰기 병합\n[취소] 병합 취소\n\n경로: " +
          save().string());

  // Cancel comes back as not ok, so it cannot be taken for leave to merge, and the old file stays
  // as it was.
  EXPECT_FALSE(apply_folder_answer(save().string(), FolderAnswer::Cancel).ok());
  EXPECT_EQ(read_file(save() / u8"t.json"), "old");

  ASSERT_TRUE(apply_folder_answer(save().string(), FolderAnswer::KeepFiles).ok());
  merge(false);
  EXPECT_EQ(written("t.json"), crlf_lines({"{", R"(    "a": 2)", "}"}));
  EXPECT_EQ(written("other/x.json"), "other");

  // CleanFirst hands back a held object that is active. It has to reach run_merge, which leaves it
  // inactive after success; merge takes a pointer so that this object, and not a copy, changes.
  FolderAnswerResult cleaned = apply_folder_answer(save().string(), FolderAnswer::CleanFirst);
  ASSERT_TRUE(cleaned.ok());
  ASSERT_TRUE(cleaned.held.active());
  merge(false, SettingsSave::Skip, &cleaned.held);
  EXPECT_FALSE(cleaned.held.active());
  EXPECT_EQ(merged_files(save()), (FolderContents{{"t.json", crlf_lines({"{", R"(    "a": 2)", "}"})}}));
  // The record lies in the save folder too, but merged_files does not count it, so the folder's
  // real entries are listed here as well.
  EXPECT_EQ(entry_names(save()), (std::vector<std::string>{".zavrin-merge-record", "t.json"}));
}

TEST_F(MergeRunTest, MergingTwiceWritesTheSameBytes) {
  fixture_.set_mod_list({"A", "B"});
  fixture_.add_original("t.json", R"({"list": [{"id": 1, "v": 1}, {"id": 2, "v": 2}], "s": "a"})");
  fixture_.add_mod_file("A", "t.json", R"({"list": [{"id": 2, "v": 3}, {"id": 3}], "s": "b"})");
  fixture_.add_mod_file("B", "t.json", R"({"list": [{"id": 1, "v": 5}], "s": "c"})");
  analyse();
  merge(true);
  const std::string first = written("t.json");
  // The first result is already in the save folder; it is replaced and not used as a base.
  merge(true);
  EXPECT_EQ(written("t.json"), first);
  // A deletes item 1, B deletes items 2 and 3. B's change of item 1 was
  // found against the cumulative base, which keeps deletions; item 1 is gone
  // by the time B merges, so the merge meets it as an addition no one chose.
  EXPECT_EQ(first, crlf_lines({"{", R"(    "list": [],)", R"(    "s": "c")", "}"}));
}

TEST_F(MergeRunTest, AFailedWriteEndsTheRunAndKeepsWhatWasWritten) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("a.json", R"({"a": 1})");
  fixture_.add_original("b.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "a.json", R"({"a": 2})");
  fixture_.add_mod_file("A", "b.json", R"({"a": 2})");
  // a.json comes first and is written before this folder stands in the way of b.json, so the
  // failure comes after one file.
  fs::create_directories(save() / u8"b.json");  // a folder where the file goes
  analyse();
  workspace_.keep_deleted = true;
  // Saving the settings is requested, yet a failed merge does not get that far: the outcome says
  // NotAsked and no settings file appears.
  const MergeOutcome outcome = run_merge(workspace_, events_, {SettingsSave::Silent});
  EXPECT_FALSE(outcome.ok());
  EXPECT_NE(outcome.error.find("b.json"), std::string::npos) << outcome.error;
  EXPECT_EQ(outcome.written_paths, Rels{"a.json"});
  EXPECT_EQ(written("a.json"), crlf_lines({"{", R"(    "a": 2)", "}"}));
  EXPECT_EQ(outcome.settings_save.outcome, SettingsSaveOutcome::NotAsked);
  EXPECT_FALSE(fs::exists(fixture_.settings_file()));
  EXPECT_EQ(events_.lines.back(), "finish_merge failed");
}

TEST_F(MergeRunTest, TheSelectionsAreSavedAfterTheMergeAndAFailedSaveIsReported) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("t.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2})");
  analyse();
  MergeOutcome saved = merge(false, SettingsSave::Silent);
  EXPECT_EQ(saved.settings_save.outcome, SettingsSaveOutcome::Saved);
  EXPECT_EQ(read_file(fixture_.settings_file()),
            crlf_lines({"{", R"(    "A": {)", R"(        "t.json": {)", R"(            "file_check": "ALL",)",
                        R"(            "changes": {)", R"(                "CHANGE|a": true)", "            }",
                        "        }", "    }", "}"}));
  EXPECT_EQ(merge_completion_text(saved),
            "선택된 항목의 정밀 병합이 완료되었습니다.\n(현재 설정이 자동으로 백업되었습니다.)");

  // The folder does not exist, so the save fails. The merge still counts as ok, and the completion
  // text loses the line about the backup instead of showing an error.
  workspace_.settings_file = fixture_.root() / u8"missing-folder" / u8"merge_settings.json";
  MergeOutcome failed = merge(false, SettingsSave::Silent);
  EXPECT_TRUE(failed.ok());
  EXPECT_FALSE(failed.settings_save.ok());
  EXPECT_FALSE(failed.settings_save.error.empty());
  EXPECT_EQ(merge_completion_text(failed), "선택된 항목의 정밀 병합이 완료되었습니다.");
}

// Twelve paths are given: p0 to p9 are named and the last line counts the other 2.
TEST(MergeCompletionText, ListsAtMostTenUnwrittenPaths) {
  MergeOutcome outcome;
  for (int i = 0; i < 12; ++i) outcome.unread_paths.push_back("p" + std::to_string(i) + ".json");
  std::string expected = "선택된 항목의 정밀 병합이 완료되었습니다.\n\n읽을 수 없어 저장하지 않은 파일:";
  for (int i = 0; i < 10; ++i) expected += "\np" + std::to_string(i) + ".json";
  expected += "\n… 외 2개";
  EXPECT_EQ(merge_completion_text(outcome), expected);
}

// save is joined to the fixture root, so .. is the folder above it. ask tells whether the folder
// question is expected, which in the cases goes with a ready start.
struct StartCase {
  const char* name;
  const char* save;  // below the fixture root; nullptr: no save folder
  bool analysed;
  MergeStartStatus status;
  bool ask;
};

TEST_F(MergeRunTest, StartChecksInTheirOrder) {
  fixture_.set_mod_list({"A"});
  fixture_.add_original("t.json", R"({"a": 1})");
  fixture_.add_mod_file("A", "t.json", R"({"a": 2})");
  write_file(fixture_.root() / u8"full" / u8"x.json", "{}");
  write_file(fixture_.root() / u8"a-file", "");
  fs::create_directories(fixture_.root() / u8"empty");
  // The first rows fix the order by letting two obstacles compete: no folder and no analysis gives
  // NoSaveFolder, and origin without an analysis gives NoAnalysisData although it also overlaps. A
  // folder below utility/files overlaps when it belongs to mod A and is allowed as Merged, which
  // no listed mod is called.
  const StartCase cases[] = {
      {"no save folder comes first", nullptr, false, MergeStartStatus::NoSaveFolder, false},
      {"then no analysis data", "origin", false, MergeStartStatus::NoAnalysisData, false},
      {"then the overlap", "origin", true, MergeStartStatus::FoldersOverlap, false},
      {"a mod's folder", "utility/files/A", true, MergeStartStatus::FoldersOverlap, false},
      {"the folder of the mod list", "utility/config", true, MergeStartStatus::FoldersOverlap, false},
      {"the working directory", "work", true, MergeStartStatus::FoldersOverlap, false},
      {"a folder above them all", "..", true, MergeStartStatus::FoldersOverlap, false},
      {"a file is no save folder", "a-file", true, MergeStartStatus::SaveFolderUnusable, false},
      {"a missing folder gets no question", "new/folder", true, MergeStartStatus::Ready, false},
      {"an empty folder gets no question", "empty", true, MergeStartStatus::Ready, false},
      {"a folder with entries gets the question", "full", true, MergeStartStatus::Ready, true},
      {"a new mod folder below files", "utility/files/Merged", true, MergeStartStatus::Ready, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A workspace per case, so that a case without analysis does not find the registry of an
    // earlier one.
    Workspace workspace;
    fixture_.configure(workspace);
    if (c.analysed) {
      RecordingEvents events;
      ASSERT_TRUE(run_analysis(workspace, events, {SettingsSave::Skip}).ok());
    }
    // Set after the analysis, so the case's folder is met by the start check alone.
    workspace.folders.paths.save =
        c.save == nullptr ? "" : (fixture_.root() / io::path_from_utf8(c.save)).string();
    // The working directory is passed in, which makes its overlap testable without changing that
    // of the process.
    const MergeStart start = check_merge_start(workspace, (fixture_.root() / u8"work").string());
    EXPECT_EQ(start.status, c.status) << start.message;
    EXPECT_EQ(start.ask_folder_question, c.ask);
    if (c.status == MergeStartStatus::NoSaveFolder) {
      EXPECT_EQ(start.message, kNoSaveFolderText);
    }
    if (c.status == MergeStartStatus::NoAnalysisData) {
      EXPECT_EQ(start.message, kNoMergeDataText);
    }
  }
}

}  // namespace
}  // namespace zavrin::test
