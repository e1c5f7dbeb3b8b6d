/*
 * Runs whole analyses over small mod trees written to disk and checks what they leave: registry
 * entries with their change records, the outcome, the saved settings file and the sequence of
 * hand-overs. A typical test fills a WorkspaceFixture, has it configure a Workspace and passes
 * that to analyse(), which calls run_analysis with a recorder and checks the rules common to good
 * and failed runs. The small lookup helpers then read the registry that the run filled. Where
 * saved choices matter, the settings are loaded between configuring and analysing. The last two
 * sections compare runs on different numbers of threads and read the registry on one thread while
 * a worker fills it.
 */
#include "runs/analysis_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "io/file_name_case.h"
#include "settings/merge_settings.h"
#include "tests/support/files.h"
#include "tests/support/recording_events.h"
#include "tests/support/special_files.h"
#include "tests/support/workspace_fixture.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// One analysis with its recorded hand-overs.
struct Analysis {
  AnalysisOutcome outcome;
  // On the heap, so the recorder keeps its address when an Analysis is returned or moved. It is
  // built with a pointer to the workspace's registry, so the workspace should outlive it.
  std::unique_ptr<RecordingEvents> events;
};

// Checks what holds for success and failure alike: one finish_analysis, as the last hand-over,
// agreeing with outcome.ok(), and no hand-over made under the registry lock. These are EXPECTs, so
// a breach fails the test but the analysis is still returned. Whether the run should have
// succeeded is left to the caller. The default options let the run save the settings.
Analysis analyse(Workspace& workspace, AnalysisOptions options = {}) {
  Analysis analysis;
  analysis.events = std::make_unique<RecordingEvents>(&workspace.registry);
  analysis.outcome = run_analysis(workspace, *analysis.events, options);
  EXPECT_EQ(analysis.events->finishes, 1u);
  EXPECT_EQ(analysis.events->lines.back(),
            analysis.outcome.ok() ? "finish_analysis ok" : "finish_analysis failed");
  EXPECT_EQ(analysis.events->lock_held_calls, 0u) << "a hand-over was made while holding the registry lock";
  return analysis;
}

// Looks an entry up by mod and relative path. A missing entry fails the test and yields an empty
// one, so the caller's further checks run on a real object instead of a null pointer. The
// reference points into the registry and is good only while that entry stays there.
const FileEntry& entry(const Workspace& workspace, const std::string& mod, const std::string& rel) {
  const FileEntry* found = workspace.registry.file_registry.find(file_row_id(mod, rel));
  if (found == nullptr) {
    ADD_FAILURE() << "no entry for " << mod << " " << rel;
    // Static because it is returned by reference and has to outlive the call.
    static const FileEntry none;
    return none;
  }
  return *found;
}

// Keeps the records' own order, so a comparison with an expected list checks the order as well as
// the keys. A key is the kind of change and its route, as in "CHANGE|x".
Strings change_keys(const FileEntry& entry) {
  Strings keys;
  for (const ChangeRecord& record : entry.changes) keys.push_back(record.change_key());
  return keys;
}

// Lists the ids in the registry's iteration order, which the tests expect to be the order of
// analysis: mod by mod, then in walk order, not sorted.
Strings registry_ids(const Workspace& workspace) {
  Strings ids;
  for (const FileRegistry::Item& item : workspace.registry.file_registry) ids.push_back(item.f_id);
  return ids;
}

// ---- The cumulative cases --------------------------------------------------

TEST(Analysis, ThreeModsOnOnePathEachCompareWithEverythingBefore) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B", "C"});
  fixture.add_original("p.json", R"({"x": 1, "y": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2, "y": 1})");
  // The leading Data folder does not count towards the relative path: this copy is registered as
  // p.json and so meets A's copy. Only the entry's path field still shows where the file really
  // lies.
  fixture.add_mod_file("B", "Data/p.json", R"({"x": 3, "y": 1})");
  fixture.add_mod_file("C", "p.json", R"({"x": 3, "y": 1, "z": 5})");
  Workspace workspace;
  fixture.configure(workspace);

  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok()) << analysis.outcome.error;

  EXPECT_EQ(registry_ids(workspace), (Strings{"FILE|A|p.json", "FILE|B|p.json", "FILE|C|p.json"}));
  const FileEntry& a = entry(workspace, "A", "p.json");
  ASSERT_EQ(a.changes.size(), 1u);
  // The label before the old value names the mod that last wrote it; "(이전)" stands there when the
  // value comes from the original.
  EXPECT_EQ(a.changes[0].msg(), "[변경] x: (이전) '1' -> (A) '2'");

  // B is compared with the original plus A: A's value is the old one, and
  // A is named as its writer.
  const FileEntry& b = entry(workspace, "B", "p.json");
  ASSERT_EQ(b.changes.size(), 1u);
  EXPECT_EQ(b.changes[0].change_key(), "CHANGE|x");
  EXPECT_EQ(b.changes[0].msg(), "[변경] x: (A) '2' -> (B) '3'");
  // The records keep the values themselves next to the message; plain_text gives them without the
  // quotes that msg() puts around them.
  EXPECT_EQ(ZavrinAnalyzerEngine::plain_text(b.changes[0].old_val), "2");
  EXPECT_EQ(ZavrinAnalyzerEngine::plain_text(b.changes[0].new_val), "3");
  EXPECT_EQ(b.path, (fixture.mods() / u8"B" / u8"Data" / u8"p.json").string());

  // C keeps B's value, so only its addition is new.
  const FileEntry& c = entry(workspace, "C", "p.json");
  EXPECT_EQ(change_keys(c), (Strings{"ADD|z"}));
  // C shows that an addition alone is enough for CHANGED. With no saved choices every change
  // starts selected, which makes the state ALL.
  for (const FileEntry* e : {&a, &b, &c}) {
    EXPECT_EQ(e->status, "수정됨");
    EXPECT_EQ(e->tag, "CHANGED");
    EXPECT_EQ(e->checked_state, "ALL");
  }
}

// A drops x, but the base keeps x = 1. B's x = 1 therefore equals the base and gives no record,
// and C, lacking x, reports the deletion anew. Had A's deletion been carried into the base, B
// would have reported ADD|x instead.
TEST(Analysis, ADeletionStaysInTheBaseSoALaterModReportsItAgain) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B", "C"});
  fixture.add_original("p.json", R"({"x": 1, "y": 1})");
  fixture.add_mod_file("A", "p.json", R"({"y": 1})");
  fixture.add_mod_file("B", "p.json", R"({"x": 1, "y": 1})");
  fixture.add_mod_file("C", "p.json", R"({"y": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());

  const FileEntry& a = entry(workspace, "A", "p.json");
  const FileEntry& b = entry(workspace, "B", "p.json");
  const FileEntry& c = entry(workspace, "C", "p.json");
  EXPECT_EQ(change_keys(a), (Strings{"DELETE|x"}));
  EXPECT_EQ(change_keys(b), Strings{});
  EXPECT_EQ(change_keys(c), (Strings{"DELETE|x"}));
  EXPECT_EQ(a.status, "삭제/변경 포함");
  EXPECT_EQ(a.tag, "DELETED");
  EXPECT_EQ(c.status, "삭제/변경 포함");
  // A copy equal to the base still gets its entry, with "-" as status and no tag.
  EXPECT_EQ(b.status, "-");
  EXPECT_EQ(b.tag, "");
}

// With no original folder, A's copy of p.json becomes the base and gets no change records of its
// own, since there is nothing to compare it with.
TEST(Analysis, WithoutOriginalTheFirstCarrierIsTheBaseline) {
  WorkspaceFixture fixture(/*with_origin=*/false);
  fixture.set_mod_list({"A", "B"});
  fixture.add_mod_file("A", "p.json", R"({"x": 1})");
  fixture.add_mod_file("B", "p.json", R"({"x": 2})");
  fixture.add_mod_file("B", "only_b.json", R"({"y": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());

  const FileEntry& a = entry(workspace, "A", "p.json");
  EXPECT_EQ(a.status, "기준(원본)으로 대체됨");
  EXPECT_EQ(a.tag, "BASELINE");
  EXPECT_TRUE(a.changes.empty());
  EXPECT_EQ(a.checked_state, "ALL");

  const FileEntry& b = entry(workspace, "B", "p.json");
  ASSERT_EQ(b.changes.size(), 1u);
  // The old value 1 was read from A's copy, yet it is labelled as the previous state and not as
  // A's: a baseline stands in for the original and does not count as a writer.
  EXPECT_EQ(b.changes[0].msg(), "[변경] x: (이전) '1' -> (B) '2'");
  // The baseline is chosen path by path, so B, second in the list, is the baseline for a path that
  // A does not carry.
  EXPECT_EQ(entry(workspace, "B", "only_b.json").tag, "BASELINE");
  EXPECT_EQ(workspace.registry.origin_dir, "");
}

// Here an original folder exists but lacks the path, so the first carrier is tagged ADDED_FILE and
// not BASELINE. Its content still becomes the base: B's x = 1 matches it and only y is new.
TEST(Analysis, FilesOnlyInModsAreAddedByTheFirstCarrier) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B"});
  fixture.add_mod_file("A", "new.json", R"({"x": 1})");
  fixture.add_mod_file("B", "new.json", R"({"x": 1, "y": 2})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());

  const FileEntry& a = entry(workspace, "A", "new.json");
  EXPECT_EQ(a.status, "모드에 의해 추가됨");
  EXPECT_EQ(a.tag, "ADDED_FILE");
  EXPECT_TRUE(a.changes.empty());
  EXPECT_EQ(change_keys(entry(workspace, "B", "new.json")), (Strings{"ADD|y"}));
}

TEST(Analysis, TheOriginalIsMissingOnlyWhenNothingIsAtItsPath) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  // A folder where the original should be: an original that cannot be read.
  fs::create_directories(fixture.origin() / u8"folder.json");
  // A dangling link: nothing there.
  const bool links = can_make_links();
  // Where links cannot be made, nothing lies at that path at all, so the expectations for
  // dangling.json hold either way.
  if (links) fs::create_symlink(fixture.origin() / u8"nowhere", fixture.origin() / u8"dangling.json");
  fixture.add_mod_file("A", "folder.json", R"({"a": 1})");
  fixture.add_mod_file("A", "dangling.json", R"({"a": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());

  const FileEntry& unreadable_original = entry(workspace, "A", "folder.json");
  // Something is at the path but cannot be read, so the comparison starts from an empty object and
  // the mod's key counts as an addition. Treating the folder as absent would have given ADDED_FILE
  // and no records.
  EXPECT_EQ(change_keys(unreadable_original), (Strings{"ADD|a"}));
  EXPECT_EQ(unreadable_original.tag, "CHANGED");
  const FileEntry& missing_original = entry(workspace, "A", "dangling.json");
  EXPECT_EQ(missing_original.tag, "ADDED_FILE");
  EXPECT_TRUE(missing_original.changes.empty());
}

// ---- Spellings that differ only in letter case -----------------------------

struct SpellingCase {
  // Shown through SCOPED_TRACE with any failure of the case.
  const char* name;
  std::vector<std::pair<std::string, std::string>> originals;  // rel, text
  // mod, path below the mod, text; mods in load order A, B
  std::vector<std::tuple<std::string, std::string, std::string>> copies;
  // mod, rel: the messages of its change records
  std::vector<std::tuple<std::string, std::string, Strings>> messages;
  std::vector<Strings> spellings;  // the outcome's paths met under several spellings
  // Warnings beyond those for the spellings: each group in spellings brings one of its own, which
  // the check adds to this number.
  std::size_t warnings = 0;
  // Two names of one folder that differ only in case: none where the file
  // system itself takes them for one (Windows).
  bool needs_case_sensitive_names = false;
};

TEST(Analysis, SpellingsThatFoldAlikeAreOnePath) {
  // Fields left out at the end of a case take their defaults. ITEMS.json precedes Items.json
  // because upper-case letters have lower code points, so the base value is 5. In the exact-name
  // case Items.json would come first by that order, yet items.json with its 5 is used. Within one
  // mod X.json is met before x.json, so A contributes 1 and its 2 is passed over.
  const SpellingCase cases[] = {
      {"a mod spells the original's path differently",
       {{"Data2/Items.json", R"({"a": 1})"}},
       {{"A", "data2/items.JSON", R"({"a": 2})"}},
       {{"A", "data2/items.JSON", {"[변경] a: (이전) '1' -> (A) '2'"}}},
       {{"Data2/Items.json", "data2/items.JSON"}}},
      {"two mods spell one path differently",
       {{"items.json", R"({"a": 1})"}},
       {{"A", "items.json", R"({"a": 2})"}, {"B", "Items.json", R"({"a": 3})"}},
       {{"B", "Items.json", {"[변경] a: (A) '2' -> (B) '3'"}}},
       {{"items.json", "Items.json"}}},
      {"two originals fold alike: the first in code-point order, named",
       {{"Items.json", R"({"a": 1})"}, {"ITEMS.json", R"({"a": 5})"}},
       {{"A", "items.json", R"({"a": 2})"}},
       {{"A", "items.json", {"[변경] a: (이전) '5' -> (A) '2'"}}},
       {{"ITEMS.json", "items.json"}},
       1,
       true},
      {"the exact name wins over one that only folds alike",
       {{"Items.json", R"({"a": 1})"}, {"items.json", R"({"a": 5})"}},
       {{"A", "items.json", R"({"a": 2})"}},
       {{"A", "items.json", {"[변경] a: (이전) '5' -> (A) '2'"}}},
       {},
       0,
       true},
      {"Korean and Latin letters with case",
       {{"\xEB\xAC\xB4\xEA\xB8\xB0/Sword\xC3\x84.json", R"({"a": 1})"}},
       {{"A", "\xEB\xAC\xB4\xEA\xB8\xB0/sWORD\xC3\xA4.json", R"({"a": 2})"}},
       {{"A", "\xEB\xAC\xB4\xEA\xB8\xB0/sWORD\xC3\xA4.json", {"[변경] a: (이전) '1' -> (A) '2'"}}},
       {{"\xEB\xAC\xB4\xEA\xB8\xB0/Sword\xC3\x84.json", "\xEB\xAC\xB4\xEA\xB8\xB0/sWORD\xC3\xA4.json"}}},
      {"one mod with two spellings keeps the first it meets",
       {{"x.json", R"({"v": 0})"}},
       {{"A", "X.json", R"({"v": 1})"}, {"A", "x.json", R"({"v": 2})"}, {"B", "x.json", R"({"v": 2})"}},
       {{"B", "x.json", {"[변경] v: (A) '1' -> (B) '2'"}}},
       {{"x.json", "X.json"}},
       1,
       true},
      {"every spelling agrees: nothing named",
       {{"x.json", R"({"v": 0})"}},
       {{"A", "x.json", R"({"v": 1})"}, {"B", "Data/x.json", R"({"v": 2})"}},
       {{"B", "x.json", {"[변경] v: (A) '1' -> (B) '2'"}}},
       {}},
  };
  for (const SpellingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // On such a file system the second of two names would overwrite the first and the case could
    // not be set up. The loop goes on to the next case, whereas GTEST_SKIP would leave the whole
    // test.
    if (c.needs_case_sensitive_names && io::names_ignore_case()) continue;
    // A new fixture for each case, so that files of one case cannot take part in the next.
    WorkspaceFixture fixture;
    fixture.set_mod_list({"A", "B"});
    for (const auto& [rel, text] : c.originals) fixture.add_original(rel, text);
    for (const auto& [mod, path, text] : c.copies) fixture.add_mod_file(mod, path, text);
    Workspace workspace;
    fixture.configure(workspace);
    Analysis analysis = analyse(workspace);
    ASSERT_TRUE(analysis.outcome.ok()) << analysis.outcome.error;
    // Entries are looked up under the mod's own spelling, which the registry keeps even when the
    // base was found under another. Copies without a line in messages are not checked here.
    for (const auto& [mod, rel, messages] : c.messages) {
      Strings found;
      for (const ChangeRecord& change : entry(workspace, mod, rel).changes) found.push_back(change.msg());
      EXPECT_EQ(found, messages) << mod << " " << rel;
    }
    EXPECT_EQ(analysis.outcome.path_spellings, c.spellings);
    // For the two originals that fold alike this is 1 + 1 = 2: one warning for the choice between
    // them and one for the group of spellings.
    EXPECT_EQ(analysis.events->warnings.size(), c.warnings + c.spellings.size());
  }
}

// Builds the outcome by hand, without a run. The heading stands once, followed by one line per
// group with its spellings joined by commas in the order they are stored.
TEST(Analysis, PathsUnderSeveralSpellingsAreListedAfterTheCompletionText) {
  AnalysisOutcome outcome;
  outcome.path_spellings = {{"Items.json", "items.json"}, {"a/B.json", "A/b.json", "a/b.json"}};
  EXPECT_EQ(analysis_completion_text(outcome),
            std::string(kAnalysisDoneText) +
                "\n\n대소문자만 다르게 쓰여 한 파일로 다룬 경로:\nItems.json, items.json\na/B.json, "
                "A/b.json, a/b.json");
  // The form for a single group puts heading and spellings on one line.
  EXPECT_EQ(path_spellings_line(outcome.path_spellings[0]),
            "대소문자만 다르게 쓰여 한 파일로 다룬 경로: Items.json, items.json");
  // Without groups the text is the bare completion text, with no empty heading or blank lines
  // after it.
  outcome.path_spellings.clear();
  EXPECT_EQ(analysis_completion_text(outcome), kAnalysisDoneText);
}

// A folder or data file whose name is no text is left out of the analysis
// with a warning that names where it lies.
TEST(Analysis, NamesThatAreNoTextArePassedOverWithAWarning) {
  const std::vector<fs::path> names = names_that_are_no_text();
  // An empty list means that such names cannot be made here, so there is nothing to test.
  if (names.empty()) GTEST_SKIP() << NO_NAMES_THAT_ARE_NO_TEXT_HERE;
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "good.json", "{}");
  const fs::path name = names.front();
  fs::path bad_file = fixture.mods() / u8"A" / name;
  // Appends to the file name itself, where "/" would open a folder. The ending makes it a data
  // file by name, so it is a candidate that has to be passed over and not just some other kind of
  // file.
  bad_file += u8".json";
  write_file(bad_file, "{}");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());
  // One unreadable name does not stop the run or cost its neighbour: good.json in the same folder
  // is still registered.
  EXPECT_EQ(registry_ids(workspace), (Strings{"FILE|A|good.json"}));
  ASSERT_EQ(analysis.events->warnings.size(), 1u);
  const std::string& warning = analysis.events->warnings[0];
  const std::string start = "이름을 글자로 읽을 수 없어 건너뜁니다: " + (fixture.mods() / u8"A").string();
  // rfind with position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(warning.rfind(start, 0), 0u) << warning;
  // The part of the name that is no text appears as the replacement character U+FFFD, which keeps
  // the warning itself readable.
  EXPECT_TRUE(std::string_view(warning).ends_with("bad\uFFFD.json")) << warning;
}

// ---- The base of a first encounter -----------------------------------------

TEST(Analysis, EmptyArrayBaseTurnedIntoObject) {
  // An original "[]" must stay an array: as an object, no mod's array items
  // would ever be compared or merged into it.
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_original("list.json", "[]");
  fixture.add_mod_file("A", "list.json", R"([{"id": 1}, "plain"])");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());
  // An item with an id is keyed by it, so it can be matched wherever it stands. The plain string
  // gets an index instead: 0, although it is second in the array, so the item with an id before it
  // is not counted.
  EXPECT_EQ(change_keys(entry(workspace, "A", "list.json")), (Strings{"ADD|[ID:1]", "ADD|[Index:0]"}));
}

// The same rule when the empty array comes from a mod: A's "[]" is the baseline and must stay an
// array for B's item to show up as an addition.
TEST(Analysis, AnEmptyArrayFirstCarrierStaysAnArrayBase) {
  WorkspaceFixture fixture(/*with_origin=*/false);
  fixture.set_mod_list({"A", "B"});
  fixture.add_mod_file("A", "list.json", "[]");
  fixture.add_mod_file("B", "list.json", R"([{"id": 1}])");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());
  EXPECT_EQ(change_keys(entry(workspace, "B", "list.json")), (Strings{"ADD|[ID:1]"}));
}

// Originals that hold nothing, in whatever scalar form, are compared as {}, so the mod's key is an
// addition. An empty array is the exception tested above: it keeps its kind.
TEST(Analysis, EmptyScalarOriginalsBecomeAnEmptyObject) {
  // The zeros are listed in integer and floating forms, including the negative one, because each
  // is a different text that must end up as the same empty base.
  for (const char* original : {"null", "false", "0", "0.0", "-0.0", "\"\"", "{}"}) {
    SCOPED_TRACE(original);
    WorkspaceFixture fixture;
    fixture.set_mod_list({"A"});
    fixture.add_original("p.json", original);
    fixture.add_mod_file("A", "p.json", R"({"a": 1})");
    Workspace workspace;
    fixture.configure(workspace);
    ASSERT_TRUE(analyse(workspace).outcome.ok());
    EXPECT_EQ(change_keys(entry(workspace, "A", "p.json")), (Strings{"ADD|a"}));
  }
}

// ---- Unreadable copies -----------------------------------------------------

TEST(Analysis, UnreadableCopyShownAsUnchanged) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B"});
  fixture.add_original("p.json", R"({"x": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": )");
  fixture.add_mod_file("A", "new.json", "not json");  // also the first carrier of a new path
  fixture.add_mod_file("B", "p.json", R"({"x": 2})");
  fixture.add_mod_file("B", "new.json", R"({"y": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());
  // Unreadable copies are counted but do not fail the run.
  EXPECT_EQ(analysis.outcome.unreadable_files, 2u);

  // Both entries look alike, so for new.json being unreadable outranks being the first carrier: it
  // is not tagged ADDED_FILE.
  for (const char* rel : {"p.json", "new.json"}) {
    const FileEntry& a = entry(workspace, "A", rel);
    EXPECT_EQ(a.status, "읽기 실패") << rel;
    EXPECT_EQ(a.tag, "UNREADABLE") << rel;
    EXPECT_TRUE(a.changes.empty()) << rel;
    EXPECT_EQ(a.checked_state, "ALL") << rel;
  }
  // The entry keeps the reader's reason, with its position, for the window.
  EXPECT_EQ(entry(workspace, "A", "p.json").read_error, "Expecting value (line 1, column 7)");
  // Columns count from 1. "not json" already fails at its first character, while A's p.json is six
  // characters long and lacks a value after them, hence column 7.
  EXPECT_EQ(entry(workspace, "A", "new.json").read_error, "Expecting value (line 1, column 1)");
  EXPECT_EQ(entry(workspace, "B", "p.json").read_error, "");
  // The unreadable copy changed nothing: B is compared with the original,
  // and a new path's base is an empty object.
  EXPECT_EQ(entry(workspace, "B", "p.json").changes[0].msg(), "[변경] x: (이전) '1' -> (B) '2'");
  // A's broken copy has used up the role of first carrier. B is therefore compared with the empty
  // base and reports ADD|y, where a true first carrier would have no records.
  EXPECT_EQ(change_keys(entry(workspace, "B", "new.json")), (Strings{"ADD|y"}));
}

// null is valid JSON, so these copies are not unreadable. Over an original it reports no change,
// not even the loss of x; on a new path it is an added file like any other.
TEST(Analysis, ACopyHoldingOnlyNullReadsFine) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_original("p.json", R"({"x": 1})");
  fixture.add_mod_file("A", "p.json", "null");
  fixture.add_mod_file("A", "new.json", "null");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());
  EXPECT_EQ(entry(workspace, "A", "p.json").status, "-");
  EXPECT_EQ(entry(workspace, "A", "new.json").tag, "ADDED_FILE");
}

// ---- Which files, in which order -------------------------------------------

TEST(Analysis, DuplicateRelPathInOneModKeepsTheFirstInWalkOrder) {
  // A's x.json and Data/x.json both have the relative path x.json. The files of a folder are
  // walked before its sub-folders, so the one at the top is met first and kept.
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B"});
  fixture.add_original("x.json", R"({"v": 0})");
  fixture.add_mod_file("A", "x.json", R"({"v": 1})");
  fixture.add_mod_file("A", "Data/x.json", R"({"v": 2})");
  fixture.add_mod_file("A", "Data/y.json", R"({"v": 2})");
  fixture.add_mod_file("B", "x.json", R"({"v": 2})");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());

  EXPECT_EQ(registry_ids(workspace), (Strings{"FILE|A|x.json", "FILE|A|y.json", "FILE|B|x.json"}));
  EXPECT_EQ(workspace.registry.tree_data[0].files, (Strings{"FILE|A|x.json", "FILE|A|y.json"}));
  EXPECT_EQ(entry(workspace, "A", "x.json").path, (fixture.mods() / u8"A" / u8"x.json").string());
  // The total includes the skipped copy: three registered entries and one duplicate make 4.
  EXPECT_EQ(analysis.outcome.total_files, 4u);
  EXPECT_EQ(analysis.outcome.duplicates_skipped, 1u);
  ASSERT_EQ(analysis.events->warnings.size(), 1u);
  // The warning names the copy that was passed over, not the one that was kept.
  EXPECT_NE(analysis.events->warnings[0].find((fixture.mods() / u8"A" / u8"Data" / u8"x.json").string()),
            std::string::npos);
  // The skipped copy was passed over entirely: its value never reached the
  // cumulative base, so B's equal value is still a change.
  EXPECT_EQ(entry(workspace, "B", "x.json").changes.at(0).msg(), "[변경] v: (A) '1' -> (B) '2'");
}

TEST(Analysis, DepthFirstWalkDecidesTheFirstCarrier) {
  // Files of a folder first, then the whole tree below its first sub-folder:
  // a/z/deep.json before b/p.json.
  WorkspaceFixture fixture(/*with_origin=*/false);
  // The files are created in an order unlike the walk's. Sorting by whole path would put
  // a/top.json before c.json, so the expected list can come only from walking a folder's files
  // first.
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "b/p.json", "{}");
  fixture.add_mod_file("A", "a/z/deep.json", "{}");
  fixture.add_mod_file("A", "a/top.json", "{}");
  fixture.add_mod_file("A", "c.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());
  EXPECT_EQ(registry_ids(workspace),
            (Strings{"FILE|A|c.json", "FILE|A|a/top.json", "FILE|A|a/z/deep.json", "FILE|A|b/p.json"}));
}

TEST(Analysis, UnsafeModNamesArePassedOverLikeMissingFolders) {
  WorkspaceFixture fixture;
  // ".." would be the utility folder itself, "config" holds no mod; both
  // exist, neither may be analysed.
  write_file(
      fixture.utility() / u8"config" / u8"config.ini",
      "[order]\n1 = ..\n2 = A\n3 = config/..\n4 = x|y\n5 = .\n[flag]\n1 = 1\n2 = 1\n3 = 1\n4 = 1\n5 = 1\n");
  // Windows cannot hold "|" in a name: there such a folder never arises.
  std::error_code no_such_name;
  // The overload with an error code reports failure without throwing, so the test goes on where
  // the name is impossible. Where it is possible, the folder exists with a data file in it, and
  // passing it over is due to its name alone.
  fs::create_directories(fixture.mods() / u8"x|y", no_such_name);
  if (!no_such_name) fixture.add_mod_file("x|y", "p.json", "{}");
  fixture.add_mod_file("A", "p.json", "{}");
  // Would be found if ".." were followed out of the mods folder; the total of one file shows that
  // it was not.
  write_file(fixture.utility() / u8"stray.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());
  ASSERT_EQ(workspace.registry.tree_data.size(), 1u);
  EXPECT_EQ(workspace.registry.tree_data[0].mod_name, "A");
  EXPECT_EQ(analysis.outcome.total_files, 1u);
  // Each is named, as a warning and after the completion text.
  EXPECT_EQ(analysis.outcome.unsafe_mod_names, (Strings{"..", "config/..", "x|y", "."}));
  EXPECT_EQ(analysis.events->warnings, (Strings{"폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: '..'",
                                                "폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: 'config/..'",
                                                "폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: 'x|y'",
                                                "폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드: '.'"}));
  // Spelled out in full, so a change to the completion text fails here, while the tests that
  // compare with kAnalysisDoneText follow the constant.
  EXPECT_EQ(analysis_completion_text(analysis.outcome),
            "누적 분석이 완료되었습니다.\n기존에 저장된 세팅값이 자동으로 적용되었습니다.\n\n"
            "폴더 이름으로 쓸 수 없는 이름이라 건너뛴 모드:\n'..'\n'config/..'\n'x|y'\n'.'");
}

TEST(Analysis, AnUnsafeNameIsShownWithoutItsControlCharacters) {
  // Control characters are written as \x and two upper-case hex digits: the line feed as \x0A, the
  // carriage return as \x0D, delete as \x7F. Since the completion text puts one name on a line, a
  // raw line feed would split a name in two. The slash is printable and stays.
  EXPECT_EQ(shown_mod_name("a\nb\r\x7F/c"), "'a\\x0Ab\\x0D\\x7F/c'");
  AnalysisOutcome clean;
  EXPECT_EQ(analysis_completion_text(clean), kAnalysisDoneText);
}

TEST(Analysis, APipeOrADeviceInTheOriginalFolderIsNoOriginal) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  if (!have_fifos()) GTEST_SKIP() << NO_FIFOS_HERE;
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  // Opening a pipe for reading waits for a writer, and none ever comes here: an analysis that
  // opened it would hang instead of failing.
  ASSERT_TRUE(make_fifo(fixture.origin() / u8"pipe.json"));
  // The link leads to something that exists and reads as empty, so this case shows that the kind
  // of the target counts, not just its presence.
  fs::create_symlink(u8"/dev/null", fixture.origin() / u8"device.json");
  fixture.add_mod_file("A", "pipe.json", R"({"a": 1})");
  fixture.add_mod_file("A", "device.json", R"({"a": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace).outcome.ok());
  for (const char* rel : {"pipe.json", "device.json"}) {
    // Unlike a folder at the original's path, which gives an empty base and change records, a pipe
    // or a device counts as no original at all.
    EXPECT_EQ(entry(workspace, "A", rel).tag, "ADDED_FILE") << rel;
    EXPECT_TRUE(entry(workspace, "A", rel).changes.empty()) << rel;
  }
}

TEST(Analysis, ModFoldersThatAreMissingEmptyOrNotFolders) {
  WorkspaceFixture fixture;
  // Gone is listed and enabled but gets no folder. The other names cover a folder without files, a
  // plain file where a folder should be, and an ordinary mod.
  write_file(fixture.utility() / u8"config" / u8"config.ini",
             enabled_mod_list({"Gone", "Empty", "File", "A"}));
  fs::create_directories(fixture.mods() / u8"Empty");
  write_file(fixture.mods() / u8"File", "{}");
  // The ending is matched without regard to case, so p.JSON is a data file; notes.txt is not,
  // although its content would parse.
  fixture.add_mod_file("A", "p.JSON", "{}");
  fixture.add_mod_file("A", "notes.txt", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());

  Strings groups;
  for (const ModGroup& group : workspace.registry.tree_data) groups.push_back(group.mod_name);
  // Only the mod with nothing at its path loses its group. The plain file named File keeps one,
  // with no files in it.
  EXPECT_EQ(groups, (Strings{"Empty", "File", "A"}));
  EXPECT_TRUE(workspace.registry.tree_data[0].files.empty());
  EXPECT_EQ(workspace.registry.tree_data[0].folder, (fixture.mods() / u8"Empty").string());
  EXPECT_EQ(registry_ids(workspace), (Strings{"FILE|A|p.JSON"}));
  // Counts the groups, so the empty folder and the plain file are included; Gone is not.
  EXPECT_EQ(analysis.outcome.mods_analysed, 3u);
  EXPECT_EQ(analysis.outcome.total_files, 1u);
}

// ---- The hand-overs --------------------------------------------------------

TEST(Analysis, HandOversComeInTheOrderTheWindowNeeds) {
  WorkspaceFixture fixture;
  write_file(fixture.utility() / u8"config" / u8"config.ini", enabled_mod_list({"A", "Gone", "B"}));
  fixture.add_original("p.json", R"({"x": 1, "y": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2})");
  fixture.add_mod_file("A", "sub/q.json", R"({})");
  fixture.add_mod_file("B", "p.json", R"({"x": 2, "y": 1})");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());

  // A mod's row comes before its file rows, which name it as their parent, and its update comes
  // after its last file. Progress is told before each file with the number already done, so three
  // files give 0/3, 1/3 and 2/3. Gone brings no line at all. In A's p.json x changes and y is
  // gone, and the one deletion decides the tag. B repeats A's x and the y still in the base, so it
  // shows "-".
  EXPECT_EQ(analysis.events->lines,
            (Strings{
                "clear_tree",
                "clear_search_text",
                "update_check_status",
                "insert_mod_row MOD|A [☑ 📦 A]",
                "progress 0/3 [분석 중: p.json] [p.json]",
                "insert_file_row MOD|A FILE|A|p.json [☑ p.json] [삭제/변경 포함] [DELETED]",
                "progress 1/3 [분석 중: sub/q.json] [sub/q.json]",
                "insert_file_row MOD|A FILE|A|sub/q.json [☑ sub/q.json] [모드에 의해 추가됨] [ADDED_FILE]",
                "update_mod_ui MOD|A",
                "insert_mod_row MOD|B [☑ 📦 B]",
                "progress 2/3 [분석 중: p.json] [p.json]",
                "insert_file_row MOD|B FILE|B|p.json [☑ p.json] [-] []",
                "update_mod_ui MOD|B",
                "finish_analysis ok",
            }));
  EXPECT_EQ(analysis.outcome.files_analysed, 3u);
  EXPECT_EQ(analysis.outcome.mods_analysed, 2u);
}

TEST(Analysis, ADeselectedRestoredChangeShowsInTheRowIcon) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_original("p.json", R"({"x": 1, "y": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2, "y": 2})");
  // The saved file state says ALL while one change is off. As the file has change records, they
  // decide, and the row shows the icon for a partial selection.
  write_file(fixture.settings_file(),
             R"({"A": {"p.json": {"file_check": "ALL", "changes": {"CHANGE|y": false}}}})");
  Workspace workspace;
  fixture.configure(workspace);
  // Has to come before the run, which takes the saved choices from the workspace's settings.
  ASSERT_TRUE(load_custom_settings(workspace.settings, workspace.settings_file).ok());
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());
  // Index 5 follows the three clearing calls, the mod row and the first progress line.
  EXPECT_EQ(analysis.events->lines[5], "insert_file_row MOD|A FILE|A|p.json [▣ p.json] [수정됨] [CHANGED]");
}

// ---- Failures ----------------------------------------------------------------

TEST(Analysis, AFailedRunLeavesNothingBehind) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "p.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  // The first run fills the registry, so there is something for the failed run to clear. It skips
  // saving, so the settings file must still be absent at the end.
  ASSERT_TRUE(analyse(workspace, {SettingsSave::Skip}).outcome.ok());
  ASSERT_FALSE(workspace.registry.file_registry.empty());

  // The list goes bad between two runs.
  write_file(fixture.utility() / u8"config" / u8"config.ini", "[order]\n1 = A\n");
  // Runs with the default options, which would save. The failed run has to answer NotAsked and
  // write no file, or the cleared registry could replace the user's saved choices.
  Analysis analysis = analyse(workspace);
  EXPECT_FALSE(analysis.outcome.ok());
  EXPECT_NE(analysis.outcome.error.find("[flag]"), std::string::npos) << analysis.outcome.error;
  EXPECT_TRUE(workspace.registry.file_registry.empty());
  EXPECT_TRUE(workspace.registry.tree_data.empty());
  EXPECT_TRUE(workspace.registry.history_cache.empty());
  EXPECT_EQ(workspace.registry.origin_dir, "");
  EXPECT_EQ(analysis.outcome.settings_save.outcome, SettingsSaveOutcome::NotAsked);
  EXPECT_FALSE(fs::exists(fixture.settings_file()));
  // The tree is cleared a second time after the failure, and the check status updated with it, so
  // the display matches the emptied registry before the finish is told.
  EXPECT_EQ(analysis.events->lines, (Strings{"clear_tree", "clear_search_text", "update_check_status",
                                             "clear_tree", "update_check_status", "finish_analysis failed"}));
}

TEST(Analysis, AMissingModListFailsNamingTheFile) {
  // No mod list is written, so reading it is what fails. The error must contain the list's path,
  // which tells the user which file to look for.
  WorkspaceFixture fixture;
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  EXPECT_FALSE(analysis.outcome.ok());
  EXPECT_NE(analysis.outcome.error.find(workspace.folders.ini_info.ini_path), std::string::npos)
      << analysis.outcome.error;
}

TEST(Analysis, WithoutUtilityFolderTheRunRefusesAndTouchesNothing) {
  Workspace workspace;
  // An entry planted before the run. The refusal comes before any clearing, so it must still be
  // there afterwards; a run that fails later empties the registry instead.
  workspace.registry.file_registry.insert("FILE|A|x.json", FileEntry{});
  Analysis analysis = analyse(workspace);
  EXPECT_FALSE(analysis.outcome.ok());
  EXPECT_EQ(analysis.outcome.error, kUtilityFolderRequiredText);
  EXPECT_EQ(analysis.events->lines, (Strings{"finish_analysis failed"}));
  EXPECT_EQ(workspace.registry.file_registry.size(), 1u);
}

// The utility folder is asked for first, so its absence is reported whether or not the original
// folder is set. Only with it set does a missing original folder show. run_analysis itself goes on
// without an original folder, as the baseline tests show; here its absence is just a different
// answer.
TEST(AnalysisStart, ChecksTheFoldersInOrder) {
  FolderSettings folders;
  EXPECT_EQ(check_analysis_start(folders), AnalysisStart::NoUtilityFolder);
  folders.paths.origin = "/o";
  EXPECT_EQ(check_analysis_start(folders), AnalysisStart::NoUtilityFolder);
  folders.paths.utility = "/u";
  EXPECT_EQ(check_analysis_start(folders), AnalysisStart::Ready);
  folders.paths.origin.clear();
  EXPECT_EQ(check_analysis_start(folders), AnalysisStart::NoOriginFolder);
}

// ---- Saved selections --------------------------------------------------------

TEST(Analysis, SavedSelectionsSurviveARestart) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_original("p.json", R"({"x": 1, "y": 1, "z": 1})");
  fixture.add_original("same.json", R"({"x": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2, "y": 2, "z": 2})");
  fixture.add_mod_file("A", "same.json", R"({"x": 1})");

  {
    // Lives only in this block, so the second start can know the choices from the settings file
    // alone.
    Workspace first_start;
    fixture.configure(first_start);
    ASSERT_TRUE(load_custom_settings(first_start.settings, first_start.settings_file).ok());
    Analysis analysis = analyse(first_start);
    ASSERT_TRUE(analysis.outcome.ok());
    EXPECT_EQ(analysis.outcome.settings_save.outcome, SettingsSaveOutcome::Saved);

    // The user deselects one change and switches the unchanged file off.
    FileEntry* p = first_start.registry.file_registry.find("FILE|A|p.json");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(change_keys(*p), (Strings{"CHANGE|x", "CHANGE|y", "CHANGE|z"}));
    p->changes[1].selected = false;
    // Setting selected by hand does not touch the file's own state; this call brings checked_state
    // in line with the records. With one of three changes off it becomes PARTIAL.
    update_entry_state(*p);
    // same.json has no change records to derive a state from, so its state is set directly.
    first_start.registry.file_registry.find("FILE|A|same.json")->checked_state = "NONE";
    ASSERT_EQ(save_settings_silently(first_start).outcome, SettingsSaveOutcome::Saved);
  }

  // Between the starts the mod gains a change.
  fixture.add_mod_file("A", "p.json", R"({"x": 2, "y": 2, "z": 2, "w": 2})");

  Workspace second_start;
  fixture.configure(second_start);
  // Without this load the second run would start with every change selected and then save that
  // over the user's choices.
  ASSERT_TRUE(load_custom_settings(second_start.settings, second_start.settings_file).ok());
  Analysis analysis = analyse(second_start);
  ASSERT_TRUE(analysis.outcome.ok());

  const FileEntry& p = entry(second_start, "A", "p.json");
  // The addition comes first, so the deselected CHANGE|y has moved from index 1 to 2. Choices are
  // matched by key; matching by position would have switched off CHANGE|x.
  ASSERT_EQ(change_keys(p), (Strings{"ADD|w", "CHANGE|x", "CHANGE|y", "CHANGE|z"}));
  EXPECT_TRUE(p.changes[0].selected);  // new since the save
  EXPECT_TRUE(p.changes[1].selected);
  EXPECT_FALSE(p.changes[2].selected);
  EXPECT_TRUE(p.changes[3].selected);
  EXPECT_EQ(p.checked_state, "PARTIAL");
  EXPECT_EQ(entry(second_start, "A", "same.json").checked_state, "NONE");

  // The run's silent save wrote the restored choices and the new default.
  EXPECT_EQ(read_file(fixture.settings_file()),
            "{\r\n"
            "    \"A\": {\r\n"
            "        \"p.json\": {\r\n"
            "            \"file_check\": \"PARTIAL\",\r\n"
            "            \"changes\": {\r\n"
            "                \"ADD|w\": true,\r\n"
            "                \"CHANGE|x\": true,\r\n"
            "                \"CHANGE|y\": false,\r\n"
            "                \"CHANGE|z\": true\r\n"
            "            }\r\n"
            "        },\r\n"
            "        \"same.json\": {\r\n"
            "            \"file_check\": \"NONE\",\r\n"
            "            \"changes\": {}\r\n"
            "        }\r\n"
            "    }\r\n"
            "}");
}

TEST(Analysis, ASavedFileStateCountsOnlyWithoutChangeRecords) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_original("p.json", R"({"x": 1})");
  fixture.add_original("q.json", R"({"x": 1})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2})");
  fixture.add_mod_file("A", "q.json", R"({"x": 1})");
  // p.json differs from its original, so it has a record. That record is absent from the saved
  // changes and starts selected, which gives ALL despite the saved NONE. q.json equals its
  // original, so the saved text is all there is to go by.
  write_file(fixture.settings_file(), R"({"A": {"p.json": {"file_check": "NONE", "changes": {}},
                                                     "q.json": {"file_check": "odd", "changes": {}}}})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(load_custom_settings(workspace.settings, workspace.settings_file).ok());
  ASSERT_TRUE(analyse(workspace, {SettingsSave::Skip}).outcome.ok());
  EXPECT_EQ(entry(workspace, "A", "p.json").checked_state, "ALL");
  // Taken as stored; it counts as not taking part.
  EXPECT_EQ(entry(workspace, "A", "q.json").checked_state, "odd");
}

TEST(Analysis, AFailedSilentSaveIsReportedNotSwallowed) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "p.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  // The parent folder does not exist, so the settings file cannot be written there.
  workspace.settings_file = fixture.root() / u8"no such folder" / u8"merge_settings.json";
  Analysis analysis = analyse(workspace);
  // The analysis itself is complete and usable; a failed save is reported beside it and does not
  // turn the run into a failure.
  EXPECT_TRUE(analysis.outcome.ok());
  EXPECT_EQ(analysis.outcome.settings_save.outcome, SettingsSaveOutcome::Failed);
  EXPECT_FALSE(analysis.outcome.settings_save.error.empty());
  // The outcome recorded through the events carries the failed save as well, so saving is over
  // before finish_analysis is handed over.
  EXPECT_EQ(analysis.events->analysis.settings_save.outcome, SettingsSaveOutcome::Failed);
}

TEST(Analysis, NothingToSaveLeavesTheSettingsFileAlone) {
  WorkspaceFixture fixture;
  // A is listed but switched off, so the run succeeds with no mods at all.
  write_file(fixture.utility() / u8"config" / u8"config.ini", "[order]\n1 = A\n[flag]\n1 = 0\n");
  write_file(fixture.settings_file(), "{\"kept\": {}}");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace);
  ASSERT_TRUE(analysis.outcome.ok());
  // Saving an empty registry would wipe the choices stored from earlier runs. The run reports that
  // there was nothing to save, and the file stays as it was, byte for byte.
  EXPECT_EQ(analysis.outcome.settings_save.outcome, SettingsSaveOutcome::NothingToSave);
  EXPECT_EQ(read_file(fixture.settings_file()), "{\"kept\": {}}");
  EXPECT_EQ(analysis.events->lines,
            (Strings{"clear_tree", "clear_search_text", "update_check_status", "finish_analysis ok"}));
}

TEST(Analysis, SavingCanBeTurnedOff) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "p.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  Analysis analysis = analyse(workspace, {SettingsSave::Skip});
  ASSERT_TRUE(analysis.outcome.ok());
  // The same answer as after a failed run, so NotAsked alone does not tell whether the analysis
  // succeeded.
  EXPECT_EQ(analysis.outcome.settings_save.outcome, SettingsSaveOutcome::NotAsked);
  EXPECT_FALSE(fs::exists(fixture.settings_file()));
}

TEST(Analysis, TheRegistryRecordsTheFoldersItUsed) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A"});
  fixture.add_mod_file("A", "p.json", "{}");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(analyse(workspace, {SettingsSave::Skip}).outcome.ok());
  EXPECT_EQ(workspace.registry.origin_dir, fixture.origin().string());
  EXPECT_EQ(workspace.registry.mods_files_dir, fixture.mods().string());
  // The history is keyed by relative path, shared by the mods that carry it, and not by an entry's
  // id. A path has its place there even when its only copy is an empty object.
  EXPECT_EQ(workspace.registry.history_cache.count("p.json"), 1u);
}

TEST(Analysis, RunningAgainGivesTheSameResult) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B"});
  fixture.add_original("p.json", R"({"x": 1, "list": [{"id": 1, "v": 1}]})");
  fixture.add_mod_file("A", "p.json", R"({"x": 2, "list": [{"id": 1, "v": 2}, {"id": 2}]})");
  fixture.add_mod_file("B", "p.json", R"({"list": [{"id": 2, "v": 3}]})");
  Workspace workspace;
  fixture.configure(workspace);
  // Both runs use one workspace, so anything carried over from the first would show. If A's x = 2
  // were still in the base, for example, the second run would no longer report it as a change.
  Analysis first = analyse(workspace);
  ASSERT_TRUE(first.outcome.ok());
  // Read before the second run, which saves again and must produce the same text.
  std::string saved = read_file(fixture.settings_file());
  Strings first_msgs;
  for (const FileRegistry::Item& item : workspace.registry.file_registry) {
    for (const ChangeRecord& record : item.entry.changes)
      first_msgs.push_back(item.f_id + " " + record.msg());
  }
  Analysis second = analyse(workspace);
  ASSERT_TRUE(second.outcome.ok());
  Strings second_msgs;
  for (const FileRegistry::Item& item : workspace.registry.file_registry) {
    for (const ChangeRecord& record : item.entry.changes)
      second_msgs.push_back(item.f_id + " " + record.msg());
  }
  EXPECT_EQ(first_msgs, second_msgs);
  // Two empty lists would be equal as well; this makes sure that something was compared.
  EXPECT_FALSE(first_msgs.empty());
  EXPECT_EQ(first.events->lines, second.events->lines);
  EXPECT_EQ(read_file(fixture.settings_file()), saved);
}

// ---- The number of threads -------------------------------------------------

// Everything an analysis leaves for the window and the merge, as lines.
Strings registry_lines(const Registry& registry) {
  Strings lines;
  for (const ModGroup& group : registry.tree_data) {
    std::string line = "group " + group.mod_name + " " + group.folder;
    for (const std::string& f_id : group.files) line += " " + f_id;
    lines.push_back(line);
  }
  // Walked in registry order without sorting, so a difference in the order of entries counts as a
  // difference too.
  for (const FileRegistry::Item& item : registry.file_registry) {
    const FileEntry& e = item.entry;
    lines.push_back(item.f_id + " " + e.mod + " " + e.rel + " " + e.path + " " + e.checked_state + " [" +
                    e.status + "] [" + e.tag + "] [" + e.read_error + "]");
    for (const ChangeRecord& c : e.changes) {
      lines.push_back("  " + std::string(c.type()) + " " + c.change_key() + " " +
                      (c.selected ? "on" : "off") + " " + c.msg() + " | " +
                      ZavrinAnalyzerEngine::file_text(c.old_val) + " | " +
                      ZavrinAnalyzerEngine::file_text(c.new_val));
    }
  }
  // The history is collected and sorted first, so its lines do not depend on the order in which
  // the maps are walked.
  std::vector<std::pair<std::string, std::string>> history;
  for (const auto& [rel, map] : registry.history_cache) {
    for (const auto& [route, mod] : map.entries()) history.emplace_back(rel + " " + route, mod);
  }
  std::sort(history.begin(), history.end());
  for (const auto& [where, mod] : history) lines.push_back("history " + where + " " + mod);
  return lines;
}

// Mods that edit, delete from and add to many paths, one path that nearly
// every mod carries, a copy that cannot be read, a path the original lacks,
// two files of one mod on one path and a saved deselection.
void fill_many_paths(WorkspaceFixture& fixture) {
  Strings mods;
  for (int m = 0; m < 7; ++m) mods.push_back("M" + std::to_string(m));
  fixture.set_mod_list(mods);
  for (int p = 0; p < 9; ++p) {
    const std::string rel = "area" + std::to_string(p % 3) + "/t" + std::to_string(p) + ".json";
    fixture.add_original(rel, R"({"name": "t", "rows": [{"id": 1, "v": 1}, {"id": 2, "v": 2}], "keep": 1})");
    for (int m = 0; m < 7; ++m) {
      // Path 0 goes to all seven mods, the others to every third: path 1 to M2 and M5, path 3 to
      // M0, M3 and M6.
      if (p != 0 && (m + p) % 3 != 0) continue;
      // Unique for each pair of mod and path, since there are fewer than ten paths: mod 2 on path
      // 1 gives 21.
      const std::string v = std::to_string(m * 10 + p);
      // Mods with an even number use the Data folder, the others do not, and both forms must meet
      // on one path. Mod 2 on path 1 writes the name "t21", row 2 with v = 21, a new row 5 and the
      // key "m21". Row 1 and "keep" are missing, so each copy holds changes, additions and
      // deletions together.
      fixture.add_mod_file(mods[m], (m % 2 == 0 ? "Data/" : "") + rel,
                           R"({"name": "t)" + v + R"(", "rows": [{"id": 2, "v": )" + v + R"(}, {"id": )" +
                               std::to_string(3 + m) + R"(}], "m)" + v + R"(": true})");
    }
  }
  // M1 is odd and carries this path without the Data folder, so this replaces its earlier copy and
  // no duplicate arises. It is the one unreadable file that the test counts.
  fixture.add_mod_file("M1", "area0/t0.json", "{ broken");
  fixture.add_mod_file("M2", "new.json", R"({"added": [1, 2]})");
  fixture.add_mod_file("M5", "new.json", R"({"added": [1, 3], "more": {}})");
  // Both files have the relative path twice.json. The one at the top is walked first, so this one
  // is the single duplicate that the test counts.
  fixture.add_mod_file("M4", "Data/twice.json", R"({"a": 1})");
  fixture.add_mod_file("M4", "twice.json", R"({"a": 2})");
  write_file(fixture.settings_file(),
             R"({"M3": {"area0/t0.json": {"file_check": "PARTIAL", "changes": {"CHANGE|name": false}}}})");
}

TEST(Analysis, EveryNumberOfThreadsHandsOverAndLeavesTheSameAsOne) {
  for (bool with_origin : {true, false}) {
    WorkspaceFixture fixture(with_origin);
    fill_many_paths(fixture);
    Strings serial_events;
    Strings serial_registry;
    // One thread has to come first: its hand-overs and registry are the yardstick for the other
    // numbers.
    for (std::size_t jobs : {1, 2, 8}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + (with_origin ? "" : ", without an original"));
      Workspace workspace;
      fixture.configure(workspace);
      ASSERT_TRUE(load_custom_settings(workspace.settings, workspace.settings_file).ok());
      AnalysisOptions options;
      // Saving would rewrite the settings file shared by these runs, and the next one would then
      // start from other saved choices than the first.
      options.settings_save = SettingsSave::Skip;
      options.jobs = jobs;
      Analysis analysis = analyse(workspace, options);
      ASSERT_TRUE(analysis.outcome.ok()) << analysis.outcome.error;
      EXPECT_EQ(analysis.outcome.unreadable_files, 1u);
      EXPECT_EQ(analysis.outcome.duplicates_skipped, 1u);
      if (jobs == 1) {
        serial_events = analysis.events->lines;
        serial_registry = registry_lines(workspace.registry);
        // Guards the comparisons that follow: two nearly empty registries would agree without
        // showing anything.
        ASSERT_GT(serial_registry.size(), 60u);
        continue;
      }
      // Compares the order of the hand-overs along with their content, so work done in parallel
      // must still be reported mod by mod and file by file.
      EXPECT_EQ(analysis.events->lines, serial_events);
      EXPECT_EQ(registry_lines(workspace.registry), serial_registry);
    }
  }
}

// ---- On a worker thread, as the window runs it -----------------------------

// Queues the registry-reading hand-overs for the "UI" thread, which runs
// them under the registry lock while the worker is still adding entries.
class QueuedEvents : public RunEvents {
 public:
  explicit QueuedEvents(Registry& registry) : registry_(registry) {}

  // The hand-overs arrive on the worker thread. They only leave a task in the queue, and the
  // registry is read later by the thread in drain(), which tells tasks apart by their text alone.
  // Row ids have the form MOD|M0, so none can be taken for the finish.
  void update_check_status() override { post(""); }
  void update_mod_ui(const std::string& m_node) override { post(m_node); }
  void finish_analysis(const AnalysisOutcome&) override { post("finish"); }

  // Runs the posted reads until the finish arrives; returns the last count.
  CheckCounts drain() {
    CheckCounts last;
    for (;;) {
      std::unique_lock<std::mutex> hold(queue_lock_);
      // The predicate covers both a task posted before the wait began and a wake-up without cause.
      posted_.wait(hold, [this] { return !queue_.empty(); });
      std::string task = std::move(queue_.front());
      queue_.pop_front();
      // The queue is released before the registry lock is taken. This thread thus never holds
      // both, and the worker can go on posting while a long read is under way.
      hold.unlock();
      if (task == "finish") return last;
      // Held for the whole read, because the worker may be adding entries and groups at the same
      // time.
      std::lock_guard<std::mutex> registry_hold(registry_.lock);
      if (task.empty()) {
        last = count_checked(registry_.file_registry);
      } else {
        ModIcon icon;
        for (const ModGroup& group : registry_.tree_data) {
          if (mod_row_id(group.mod_name) != task) continue;
          for (const std::string& f_id : group.files)
            icon.add(registry_.file_registry.find(f_id)->checked_state);
          // Records how many of the mod's files were registered when its redraw ran. A redraw
          // posted too early could show fewer than the full number.
          mod_files_seen.push_back(group.files.size());
        }
        mod_icons.push_back(std::string(icon.icon()));
      }
    }
  }

  // Filled by the thread that runs drain() and read by the test after it returns, so these two
  // need no lock.
  std::vector<std::string> mod_icons;
  std::vector<std::size_t> mod_files_seen;

 private:
  void post(std::string task) {
    std::lock_guard<std::mutex> hold(queue_lock_);
    queue_.push_back(std::move(task));
    posted_.notify_one();
  }

  Registry& registry_;
  // Guards the queue alone; the registry has a lock of its own.
  std::mutex queue_lock_;
  std::condition_variable posted_;
  std::deque<std::string> queue_;
};

TEST(Analysis, HandedOverReadsRunWhileTheWorkerAddsEntries) {
  WorkspaceFixture fixture;
  std::vector<std::string> mods;
  for (int m = 0; m < 4; ++m) mods.push_back("M" + std::to_string(m));
  fixture.set_mod_list(mods);
  for (int f = 0; f < 30; ++f) {
    std::string rel = "t" + std::to_string(f) + ".json";
    fixture.add_original(rel, R"({"a": 1, "b": 1})");
    for (const std::string& mod : mods) fixture.add_mod_file(mod, rel, R"({"a": 2})");
  }
  // In M0's t0.json the change of a is off while the deletion of b stays on, so M0's row must show
  // the partial icon. The other mods find a = 2 already in the base and report just the deletion,
  // which is selected.
  write_file(fixture.settings_file(),
             R"({"M0": {"t0.json": {"file_check": "ALL", "changes": {"CHANGE|a": false}}}})");
  Workspace workspace;
  fixture.configure(workspace);
  ASSERT_TRUE(load_custom_settings(workspace.settings, workspace.settings_file).ok());

  QueuedEvents events(workspace.registry);
  AnalysisOutcome outcome;
  // The worker writes outcome through a reference, so this thread may not read it before the join.
  std::thread worker([&] { outcome = run_analysis(workspace, events, {SettingsSave::Skip}); });
  // This thread plays the window. drain() returns when the finish is taken from the queue, which
  // can be before run_analysis has returned and outcome is assigned.
  CheckCounts counts = events.drain();
  worker.join();

  ASSERT_TRUE(outcome.ok()) << outcome.error;
  // The recount runs whenever the loop gets to it: anywhere between none
  // and all of the entries.
  EXPECT_LE(counts.total, 120u);
  // Four mods with 30 files each give 120 entries. After the join no other thread touches the
  // registry, so it is read without the lock.
  EXPECT_EQ(workspace.registry.file_registry.size(), 120u);
  // A mod row's redraw comes after all of the mod's entries.
  EXPECT_EQ(events.mod_files_seen, (std::vector<std::size_t>{30, 30, 30, 30}));
  EXPECT_EQ(events.mod_icons, (Strings{"▣", "☑", "☑", "☑"}));
}

}  // namespace
}  // namespace zavrin::test
