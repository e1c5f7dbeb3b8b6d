/*
 * Checks how a file's checked state follows from its change selections, how states become icons,
 * row texts and counts, and how the registry stores entries. The input is built in memory by
 * records() and entry_of(), so no test reads a file. States are plain strings compared exactly,
 * and the tests also fix what happens to an unknown text, an empty one or one in the wrong case.
 * The registry tests insert under file_row_id() identifiers, then read back by iteration, lookup
 * or count_checked().
 */
#include "runs/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavrin::test {
namespace {

// Numbers the records k0, k1 and so on in argument order, so {true, false} gives a selected k0 and
// an unselected k1. The values stay default because the state rule is tested through the flags
// alone.
std::vector<ChangeRecord> records(std::initializer_list<bool> selections) {
  std::vector<ChangeRecord> changes;
  int i = 0;
  for (bool selected : selections) {
    changes.push_back(ChangeRecord{
        ChangeLogEntry(ChangeForm::kMemberChanged, "k" + std::to_string(i++), Value(), Value()), selected});
  }
  return changes;
}

TEST(StateRule, FollowsTheSelections) {
  struct Case {
    std::initializer_list<bool> selections;
    std::string_view state;
  };
  const Case cases[] = {
      {{true}, kStateAll},          {{false}, kStateNone},          {{true, true}, kStateAll},
      {{false, false}, kStateNone}, {{true, false}, kStatePartial}, {{false, false, true}, kStatePartial}};
  for (const Case& c : cases) {
    FileEntry entry;
    // Starting from NONE means the ALL and PARTIAL cases pass only if the state is really
    // rewritten.
    entry.checked_state = "NONE";
    entry.changes = records(c.selections);
    update_entry_state(entry);
    EXPECT_EQ(entry.checked_state, c.state);
  }
}

TEST(StateRule, AFileWithoutChangeRecordsKeepsItsFileLevelState) {
  // Without records there is nothing to derive a state from, so even an unknown text must come
  // back unchanged instead of turning into NONE.
  for (const char* state : {"ALL", "NONE", "PARTIAL", "weird"}) {
    FileEntry entry;
    entry.checked_state = state;
    update_entry_state(entry);
    EXPECT_EQ(entry.checked_state, state);
  }
}

TEST(Icons, OfFileStates) {
  EXPECT_EQ(state_icon("ALL"), "☑");
  EXPECT_EQ(state_icon("PARTIAL"), "▣");
  EXPECT_EQ(state_icon("NONE"), "☐");
  EXPECT_EQ(state_icon("all"), "☐");
  EXPECT_EQ(state_icon(""), "☐");
}

TEST(Icons, OfAModRowFromItsShownFiles) {
  struct Case {
    std::vector<std::string_view> states;
    std::string_view icon;
  };
  // An unknown state does not spoil a uniform row: ALL with weird still gives the full box. A row
  // with only unknown states, or with no files, gets the mixed icon.
  const Case cases[] = {
      {{"ALL", "ALL"}, "☑"},
      {{"NONE"}, "☐"},
      {{"ALL", "NONE"}, "▣"},
      {{"PARTIAL"}, "▣"},
      {{"ALL", "weird"}, "☑"},
      {{"weird"}, "▣"},
      {{}, "▣"},
      {{"NONE", "PARTIAL"}, "▣"},
  };
  for (const Case& c : cases) {
    ModIcon icon;
    for (std::string_view state : c.states) icon.add(state);
    EXPECT_EQ(icon.icon(), c.icon);
  }
}

TEST(TakesPart, AllAndPartialOnly) {
  EXPECT_TRUE(takes_part("ALL"));
  EXPECT_TRUE(takes_part("PARTIAL"));
  EXPECT_FALSE(takes_part("NONE"));
  EXPECT_FALSE(takes_part("weird"));
  EXPECT_FALSE(takes_part(""));
}

TEST(RowIdentifiers, FormsAndTheModNameOfAModRow) {
  EXPECT_EQ(mod_row_id("모드 A"), "MOD|모드 A");
  EXPECT_EQ(file_row_id("A", "tables/x.json"), "FILE|A|tables/x.json");
  EXPECT_EQ(mod_name_of_row("MOD|A"), "A");
  // For a file row the name ends at the second bar, so the path is cut off.
  EXPECT_EQ(mod_name_of_row("FILE|A|x.json"), "A");
  EXPECT_EQ(mod_name_of_row("MOD|"), "");
  EXPECT_EQ(mod_row_text("☑", "A"), "☑ 📦 A");
  EXPECT_EQ(file_row_text("▣", "a/b.json"), "▣ a/b.json");
}

FileEntry entry_of(const std::string& mod, const std::string& rel, const std::string& state) {
  FileEntry entry;
  entry.mod = mod;
  entry.rel = rel;
  entry.checked_state = state;
  return entry;
}

TEST(FileRegistry, KeepsInsertionOrderAndTheFirstEntryOfAnIdentifier) {
  FileRegistry registry;
  for (const char* rel : {"z.json", "a.json", "m.json"}) {
    ASSERT_TRUE(registry.insert(file_row_id("A", rel), entry_of("A", rel, "ALL")));
  }
  // A taken identifier is refused and the first entry stays, which the ALL found below confirms.
  EXPECT_FALSE(registry.insert(file_row_id("A", "a.json"), entry_of("A", "a.json", "NONE")));

  std::vector<std::string> order;
  for (const FileRegistry::Item& item : registry) order.push_back(item.f_id);
  EXPECT_EQ(order, (std::vector<std::string>{"FILE|A|z.json", "FILE|A|a.json", "FILE|A|m.json"}));
  ASSERT_NE(registry.find("FILE|A|a.json"), nullptr);
  EXPECT_EQ(registry.find("FILE|A|a.json")->checked_state, "ALL");
  EXPECT_EQ(registry.find("FILE|A|missing.json"), nullptr);

  registry.clear();
  EXPECT_TRUE(registry.empty());
  EXPECT_FALSE(registry.contains("FILE|A|z.json"));
  // Clearing must also free the identifiers, or this insert would be refused as a repeat.
  EXPECT_TRUE(registry.insert("FILE|A|z.json", entry_of("A", "z.json", "NONE")));
}

TEST(FileRegistry, CountsEntriesThatTakePart) {
  FileRegistry registry;
  // ALL, PARTIAL and ALL take part, giving 3; NONE and weird count only towards the total of 5.
  const char* states[] = {"ALL", "NONE", "PARTIAL", "weird", "ALL"};
  int i = 0;
  for (const char* state : states) {
    std::string rel = std::to_string(i++) + ".json";
    registry.insert(file_row_id("A", rel), entry_of("A", rel, state));
  }
  CheckCounts counts = count_checked(registry);
  EXPECT_EQ(counts.applied, 3u);
  EXPECT_EQ(counts.total, 5u);
}

TEST(FileEntry, CloneIsDeep) {
  FileEntry entry = entry_of("A", "x.json", "ALL");
  entry.changes = records({true});
  // A nested array shows whether the clone shares storage: if it did, the push into the copy would
  // make the original's size 2.
  entry.changes[0].old_val = Value::array();
  entry.changes[0].old_val.as_array().push_back(Value::integer(1));
  FileEntry copy = entry.clone();
  copy.changes[0].old_val.as_array().push_back(Value::integer(2));
  copy.changes[0].selected = false;
  EXPECT_EQ(entry.changes[0].old_val.as_array().size(), 1u);
  EXPECT_TRUE(entry.changes[0].selected);
  EXPECT_EQ(copy.changes[0].change_key(), entry.changes[0].change_key());
}

}  // namespace
}  // namespace zavrin::test
