/*
 * Checks how the changes several mods make to one JSON file are grouped into conflicts, and which
 * mod wins each group. A Scene writes the files into a workspace, runs the analysis, can then
 * deselect changes or switch a file off, and renders each group as one line of text. The
 * table-driven test compares those lines with the expected ones, while the later tests read the
 * ConflictTable itself for pair counts, shared groups, a repeated analysis and path spellings.
 * analyse() has to run first, since deselect(), groups() and mod() read the registry it fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "runs/analysis_run.h"
#include "runs/conflict_table.h"
#include "runs/conflict_view.h"
#include "tests/support/recording_events.h"
#include "tests/support/workspace_fixture.h"

namespace zavrin::test {
namespace {

using Strings = std::vector<std::string>;

struct ModFile {
  std::string mod;
  std::string text;
};

// A change key to leave unselected, or a whole file row to switch off
// (key empty).
struct Deselect {
  std::string mod;
  // Has the form "TYPE|route" and must equal change_key() exactly. The type depends on the mods
  // before: when A adds n and B sets it to another value, B's key is "CHANGE|n", not "ADD|n".
  std::string key;
};

// One group as "route: MOD KIND ROUTE VALUE, ... => WINNER VALUE", values in
// the quoted form, "-" for a deletion and an absent winner.
std::string shown(const ConflictView& view) {
  std::string text = view.route + ":";
  for (const ConflictChangeView& change : view.changes) {
    text += " " + change.mod_name + " " + change.type + " " + change.route + " ";
    text += change.type == "DELETE" ? "-" : ZavrinAnalyzerEngine::quoted_text(change.value);
    text += ",";
  }
  // The loop leaves a trailing comma, as in "a: A CHANGE a 2, B CHANGE a 3,", and this turns it
  // into the space before "=>". It relies on the group having at least one change; otherwise the
  // colon would be overwritten.
  text.back() = ' ';
  text += "=> " + view.winner + " ";
  // A winner can be named while its value is absent: "B -" when a deletion wins, "원본 -" when an
  // addition was left out and the original has nothing there.
  text += view.winner_present ? ZavrinAnalyzerEngine::quoted_text(view.winner_value) : "-";
  return text;
}

// A workspace of one path, t.json, analysed.
class Scene {
 public:
  // googletest constructs a fixture without arguments, so ConflictsTest needs the default.
  // GroupsAndWinners passes false for the case that has no original.
  explicit Scene(bool with_origin = true) : fixture_(with_origin) {}

  // The mods in load order, each with its copy of t.json.
  void analyse(const char* original, const std::vector<ModFile>& mods) {
    Strings names;
    for (const ModFile& file : mods) names.push_back(file.mod);
    fixture_.set_mod_list(names);
    if (original != nullptr) fixture_.add_original("t.json", original);
    for (const ModFile& file : mods) fixture_.add_mod_file(file.mod, "t.json", file.text);
    fixture_.configure(workspace_);
    RecordingEvents events(&workspace_.registry);
    // A fatal assertion requires a function returning void and leaves only that function, so a
    // test body goes on even after a failed analysis.
    ASSERT_TRUE(run_analysis(workspace_, events, {SettingsSave::Skip}).ok());
  }

  // Works on the analysed registry without a new run. The groups keep listing the deselected
  // changes; what differs afterwards is the winner, which groups() obtains from the current
  // selection.
  void deselect(const Deselect& what) {
    // The lookup result is dereferenced directly, so the mod must be one that was passed to
    // analyse().
    FileEntry& entry = *workspace_.registry.file_registry.find(file_row_id(what.mod, "t.json"));
    if (what.key.empty()) {
      // The changes keep their own selected flags here, so the row state alone has to be enough to
      // leave them out.
      entry.checked_state = std::string(kStateNone);
      return;
    }
    bool found = false;
    for (ChangeRecord& change : entry.changes) {
      if (change.change_key() != what.key) continue;
      change.selected = false;
      found = true;
    }
    ASSERT_TRUE(found) << what.mod << " has no " << what.key;
    // The row state has to be brought in line with the flags just changed, because nothing else in
    // this helper updates it.
    update_entry_state(entry);
  }

  Strings groups(bool apply_deletions = false) {
    Strings shown_groups;
    const PathConflicts* path = registry_conflicts(workspace_.registry).find("t.json");
    // Null counts as no groups, which is the empty list that cases without a conflict expect.
    if (path == nullptr) return shown_groups;
    for (const ConflictView& view : path_conflict_views(workspace_.registry, *path, apply_deletions))
      shown_groups.push_back(shown(view));
    return shown_groups;
  }

  // Returns the position in tree_data, the same number the ConflictTable uses to identify a mod.
  // An unknown name fails the test but still yields 0, since a function with a return value cannot
  // use a fatal assertion.
  std::uint32_t mod(const std::string& name) const {
    const auto& mods = workspace_.registry.tree_data;
    for (std::uint32_t i = 0; i < mods.size(); ++i)
      if (mods[i].mod_name == name) return i;
    ADD_FAILURE() << "no mod " << name;
    return 0;
  }

  WorkspaceFixture fixture_;
  Workspace workspace_;
};

// Inheriting from Scene lets the test bodies call analyse(), groups() and mod() directly.
// GroupsAndWinners builds its own Scene in each pass instead, so that no case sees the files or
// selections of the one before.
class ConflictsTest : public ::testing::Test, protected Scene {};

struct ConflictCase {
  const char* name;
  const char* original;  // null: no original of t.json
  std::vector<ModFile> mods;
  // Applied after the analysis. A deselected change stays listed in its group but cannot win: with
  // A's 2 and B's 3 both left out, the winner is 원본 with the original value 1.
  std::vector<Deselect> deselected;
  // Goes to the views and not to the analysis, so the same records can give two results. When A
  // changes a/p to 2 and B deletes a, false lets A win with {'p': 2} and true lets B win with "-".
  bool apply_deletions;
  // A group goes by its outermost route, and the winning value is what the merge leaves at that
  // route. If A sets x to {'p': 2} and B sets x/p to 3, group x is won by B with {'p': 3}.
  Strings groups;
};

// A mod's changes are taken against the result of the mods before it, not against the original. In
// the case of items by identifier, B repeats A's cost 2 for item 7 and gets no record there, while
// C's 4 is a change. For item 8, B's 3 is a change and C repeats it. So item 7 has records from A
// and C and forms a group, while item 8 has one record and forms none.
const ConflictCase kCases[] = {
    {"one route, two mods: the later wins",
     R"({"a": 1, "b": 1})",
     {{"A", R"({"a": 2, "b": 1})"}, {"B", R"({"a": 3, "b": 1})"}},
     {},
     false,
     {"a: A CHANGE a 2, B CHANGE a 3 => B 3"}},
    {"different routes do not conflict",
     R"({"a": 1, "b": 1})",
     {{"A", R"({"a": 2, "b": 1})"}, {"B", R"({"a": 2, "b": 2})"}},
     {},
     false,
     {}},
    {"a whole value replaced against a member of it",
     R"({"x": 1})",
     {{"A", R"({"x": {"p": 2}})"}, {"B", R"({"x": {"p": 3}})"}},
     {},
     false,
     {"x: A CHANGE x {'p': 2}, B CHANGE x/p 3 => B {'p': 3}"}},
    {"items by identifier: only the same item conflicts",
     R"({"items": [{"id": 7, "cost": 1}, {"id": 8, "cost": 1}]})",
     {{"A", R"({"items": [{"id": 7, "cost": 2}, {"id": 8, "cost": 1}]})"},
      {"B", R"({"items": [{"id": 7, "cost": 2}, {"id": 8, "cost": 3}]})"},
      {"C", R"({"items": [{"id": 7, "cost": 4}, {"id": 8, "cost": 3}]})"}},
     {},
     false,
     {"items[ID:7]/cost: A CHANGE items[ID:7]/cost 2, C CHANGE items[ID:7]/cost 4 => C 4"}},
    {"an added item against a change inside it",
     R"({"items": []})",
     {{"A", R"({"items": [{"id": 1, "v": 1}]})"}, {"B", R"({"items": [{"id": 1, "v": 2}]})"}},
     {},
     false,
     {"items[ID:1]: A ADD items[ID:1] {'id': 1, 'v': 1}, B CHANGE items[ID:1]/v 2 => B {'id': 1, 'v': 2}"}},
    {"a deletion kept: the change inside stands",
     R"({"a": {"p": 1}, "b": 1})",
     {{"A", R"({"a": {"p": 2}, "b": 1})"}, {"B", R"({"b": 1})"}},
     {},
     false,
     {"a: A CHANGE a/p 2, B DELETE a - => A {'p': 2}"}},
    {"a deletion applied wins over the change inside",
     R"({"a": {"p": 1}, "b": 1})",
     {{"A", R"({"a": {"p": 2}, "b": 1})"}, {"B", R"({"b": 1})"}},
     {},
     true,
     {"a: A CHANGE a/p 2, B DELETE a - => B -"}},
    {"a deselected deletion protects the value",
     R"({"a": {"p": 1}, "b": 1})",
     {{"A", R"({"a": {"p": 2}, "b": 1})"}, {"B", R"({"b": 1})"}},
     {{"B", "DELETE|a"}},
     true,
     {"a: A CHANGE a/p 2, B DELETE a - => A {'p': 2}"}},
    {"the later change deselected: the earlier wins",
     R"({"a": 1})",
     {{"A", R"({"a": 2})"}, {"B", R"({"a": 3})"}},
     {{"B", "CHANGE|a"}},
     false,
     {"a: A CHANGE a 2, B CHANGE a 3 => A 2"}},
    {"both deselected: the original stands",
     R"({"a": 1})",
     {{"A", R"({"a": 2})"}, {"B", R"({"a": 3})"}},
     {{"A", "CHANGE|a"}, {"B", "CHANGE|a"}},
     false,
     {"a: A CHANGE a 2, B CHANGE a 3 => 원본 1"}},
    {"the later file switched off",
     R"({"a": 1})",
     {{"A", R"({"a": 2})"}, {"B", R"({"a": 3})"}},
     {{"B", ""}},
     false,
     {"a: A CHANGE a 2, B CHANGE a 3 => A 2"}},
    {"the earlier left out, the later back at the original value changes nothing",
     R"({"a": 1})",
     {{"A", R"({"a": 2})"}, {"B", R"({"a": 1})"}},
     {{"A", "CHANGE|a"}},
     false,
     {"a: A CHANGE a 2, B CHANGE a 1 => 원본 1"}},
    {"an addition left out: nothing is there",
     R"({})",
     {{"A", R"({"n": 1})"}, {"B", R"({"n": 2})"}},
     {{"A", "ADD|n"}, {"B", "CHANGE|n"}},
     false,
     {"n: A ADD n 1, B CHANGE n 2 => 원본 -"}},
    // Routes whose texts are equal or prefixes of each other but whose
    // segments differ: a key holding "/" or "[".
    {"keys that read like deeper routes",
     R"({"a/b": 1, "a": {"b": 1}, "l": [{"id": 1, "v": 1}], "l[ID:1]": {"v": 1}})",
     {{"A", R"({"a/b": 2, "a": {"b": 1}, "l": [{"id": 1, "v": 2}], "l[ID:1]": {"v": 1}})"},
      {"B", R"({"a/b": 2, "a": {"b": 2}, "l": [{"id": 1, "v": 2}], "l[ID:1]": {"v": 2}})"}},
     {},
     false,
     {}},
    {"unidentified items by ordinal",
     R"({"l": ["a", "b"]})",
     {{"A", R"({"l": ["a", "c"]})"}, {"B", R"({"l": ["a", "d", "e"]})"}},
     {},
     false,
     {"l[Index:1]: A CHANGE l[Index:1] 'c', B CHANGE l[Index:1] 'd' => B 'd'"}},
    {"without an original the first carrier is the base",
     nullptr,
     {{"A", R"({"a": 1})"}, {"B", R"({"a": 2})"}, {"C", R"({"a": 3})"}},
     {},
     false,
     {"a: B CHANGE a 2, C CHANGE a 3 => C 3"}},
};

TEST(ConflictTableTest, GroupsAndWinners) {
  for (const ConflictCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without an original, A's copy serves as the base and has no records of its own, so the
    // expected group lists B and C alone.
    Scene scene(c.original != nullptr);
    scene.analyse(c.original, c.mods);
    for (const Deselect& what : c.deselected) scene.deselect(what);
    EXPECT_EQ(scene.groups(c.apply_deletions), c.groups);
  }
}

TEST_F(ConflictsTest, ModsPairOnlyWhenTheirRoutesNest) {
  // A adds x; B and C each change a member of it: both meet A, not each
  // other.
  analyse(R"({"y": 1})", {{"A", R"({"y": 1, "x": {"p": 1, "q": 1}})"},
                          {"B", R"({"y": 1, "x": {"p": 2, "q": 1}})"},
                          {"C", R"({"y": 1, "x": {"p": 2, "q": 3}})"}});
  const ConflictTable& table = registry_conflicts(workspace_.registry);
  // One group does not mean that its mods all conflict with each other. A adds x with both
  // members, B changes x/p from 1 to 2, and C repeats that 2 and changes x/q from 1 to 3. The
  // routes x/p and x/q both lie inside x, but neither contains the other.
  ASSERT_EQ(table.group_count(), 1u);
  // Lists the mods that conflict with the named one as "MOD N", where N is the number of groups
  // the two share.
  auto counts = [&](const std::string& name) {
    Strings shown_counts;
    for (const ConflictTable::ModCount& count : table.conflicting_mods(mod(name)))
      shown_counts.push_back(workspace_.registry.tree_data[count.mod].mod_name + " " +
                             std::to_string(count.groups));
    return shown_counts;
  };
  EXPECT_EQ(counts("A"), (Strings{"B 1", "C 1"}));
  EXPECT_EQ(counts("B"), (Strings{"A 1"}));
  EXPECT_EQ(counts("C"), (Strings{"A 1"}));
  EXPECT_TRUE(table.shared_groups(mod("B"), mod("C")).empty());
  // C loads after A but is passed first, so the pair must also be found against load order.
  EXPECT_EQ(table.shared_groups(mod("C"), mod("A")).size(), 1u);
}

// C repeats B's 3 for a and b, so it has a record for c alone. B therefore shares the two groups a
// and b with A, and the one group c with C.
TEST_F(ConflictsTest, EveryRecordOfAGroupIsListedInLoadOrderAndTheCountGoesByGroup) {
  analyse(R"({"a": 1, "b": 1, "c": 1})", {{"A", R"({"a": 2, "b": 2, "c": 1})"},
                                          {"B", R"({"a": 3, "b": 3, "c": 2})"},
                                          {"C", R"({"a": 3, "b": 3, "c": 3})"}});
  EXPECT_EQ(groups(), (Strings{"a: A CHANGE a 2, B CHANGE a 3 => B 3", "b: A CHANGE b 2, B CHANGE b 3 => B 3",
                               "c: B CHANGE c 2, C CHANGE c 3 => C 3"}));
  const std::vector<ConflictTable::ModCount> of_b =
      registry_conflicts(workspace_.registry).conflicting_mods(mod("B"));
  // Fatal on purpose, because the lines below index the vector.
  ASSERT_EQ(of_b.size(), 2u);
  EXPECT_EQ(of_b[0].mod, mod("A"));
  EXPECT_EQ(of_b[0].groups, 2u);
  EXPECT_EQ(of_b[1].mod, mod("C"));
  EXPECT_EQ(of_b[1].groups, 1u);
}

TEST_F(ConflictsTest, ANewAnalysisStartsFromNoConflicts) {
  analyse(R"({"a": 1})", {{"A", R"({"a": 2})"}, {"B", R"({"a": 3})"}});
  ASSERT_EQ(registry_conflicts(workspace_.registry).group_count(), 1u);
  // B now repeats the 2 that A already made of the file, so B has no change left and A's change
  // stands alone. The same workspace is analysed again, so a group kept from the first run would
  // show up in the final check.
  fixture_.add_mod_file("B", "t.json", R"({"a": 2})");
  RecordingEvents events(&workspace_.registry);
  ASSERT_TRUE(run_analysis(workspace_, events, {SettingsSave::Skip}).ok());
  EXPECT_TRUE(registry_conflicts(workspace_.registry).empty());
}

// Spellings that differ only in letter case are one path, under the
// original's spelling, and the winner comes from the merge over the
// original whatever spelling each mod used.
TEST(ConflictSpellingTest, SpellingsThatDifferInLetterCaseAreOnePath) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"A", "B"});
  fixture.add_original("Tables/Items.json", R"({"a": 1, "b": {"x": 1}})");
  fixture.add_mod_file("A", "tables/items.json", R"({"a": 2, "b": {"x": 2}})");
  fixture.add_mod_file("B", "TABLES/ITEMS.JSON", R"({"a": 3, "b": {"x": 1}})");
  Workspace workspace;
  fixture.configure(workspace);
  RecordingEvents events(&workspace.registry);
  ASSERT_TRUE(run_analysis(workspace, events, {SettingsSave::Skip}).ok());

  const ConflictTable& table = registry_conflicts(workspace.registry);
  ASSERT_EQ(table.paths().size(), 1u);
  const PathConflicts& path = table.paths().front();
  EXPECT_EQ(path.rel, "Tables/Items.json");
  EXPECT_EQ(path.original_rel, "Tables/Items.json");
  // Comparing addresses shows that both spellings lead to the very entry listed in paths(), not to
  // an equal second one.
  EXPECT_EQ(table.find("tables/items.json"), &path);
  EXPECT_EQ(table.find("TABLES/ITEMS.JSON"), &path);
  Strings shown_groups;
  for (const ConflictView& view : path_conflict_views(workspace.registry, path, false))
    shown_groups.push_back(shown(view));
  // B is compared with what A made of the file, so its b/x is a change.
  EXPECT_EQ(shown_groups,
            (Strings{"a: A CHANGE a 2, B CHANGE a 3 => B 3", "b/x: A CHANGE b/x 2, B CHANGE b/x 1 => B 1"}));
}

}  // namespace
}  // namespace zavrin::test
