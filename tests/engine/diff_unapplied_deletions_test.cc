// record_unapplied_deletions: one walk that reports deletions without
// applying them must give the analysis exactly what its two walks give (a
// copy of the cumulative base diffed with deletions applied, for the log
// and the flags; then the base itself diffed without deletions, for the
// fold and the history).
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/diff_merge.h"
#include "engine/json_writer.h"
#include "gen/rng.h"
#include "tests/engine/diff_fixtures.h"

namespace zavrin::test {
namespace {

// ---- The option on small cases ---------------------------------------------

struct RecordedCase {
  const char* name;
  const char* base;
  const char* mod;
  std::vector<std::string> keys;  // change keys, in log order
  const char* merged;             // the base afterwards: deletions kept
};

const RecordedCase kRecordedCases[] = {
    {"missing member",
     R"({"a": 1, "b": {"c": 2}, "zhCN": "x"})",
     R"({"a": 1})",
     {"DELETE|b"},
     R"({"a": 1, "b": {"c": 2}, "zhCN": "x"})"},
    {"missing identified item",
     R"({"t": [{"id": 1}, {"id": 2}, {"id": 1}]})",
     R"({"t": [{"id": 2}]})",
     {"DELETE|t[ID:1]", "DELETE|t[ID:1]"},
     R"({"t": [{"id": 1}, {"id": 2}, {"id": 1}]})"},
    {"unidentified items",
     R"(["a", "b", "c"])",
     R"(["a", "c"])",
     {"CHANGE|[Index:1]", "DELETE|[Index:2]"},
     R"(["a", "c", "c"])"},
    {"added and deleted",
     R"({"t": [{"id": 1, "v": 1}, {"id": 2}]})",
     R"({"t": [{"id": 1, "w": 2}, {"id": 3}]})",
     {"ADD|t[ID:1]/w", "DELETE|t[ID:1]/v", "ADD|t[ID:3]", "DELETE|t[ID:2]"},
     R"({"t": [{"id": 1, "v": 1, "w": 2}, {"id": 2}, {"id": 3}]})"},
};

TEST(RecordUnappliedDeletionsTest, LogsAndFlagsDeletionsButKeepsTheirValues) {
  for (const RecordedCase& c : kRecordedCases) {
    Value base = json(c.base);
    Value mod = json(c.mod);
    DiffOptions options;
    options.record_unapplied_deletions = true;
    DiffRun run = diff(base, mod, options);
    EXPECT_EQ(change_keys(run.logs), c.keys) << c.name;
    EXPECT_TRUE(run.result.has_deletion) << c.name;
    EXPECT_TRUE(is_document(base, c.merged)) << c.name;
    // Every deletion's old value is what the base holds there.
    for (const ChangeLogEntry& entry : run.logs) {
      if (entry.type() != "DELETE") continue;
      EXPECT_FALSE(entry.old_val.is_null()) << c.name << ": " << entry.change_key();
      EXPECT_TRUE(entry.new_val.is_null()) << c.name << ": " << entry.change_key();
    }
  }
}

TEST(RecordUnappliedDeletionsTest, FiltersStillDecideAndApplyDeleteWins) {
  const char* base_text = R"({"a": 1, "b": 2, "c": 3})";
  Value mod = json(R"({"a": 1})");
  ChangeKeySet protected_keys = {"DELETE|b"};

  Value kept = json(base_text);
  DiffOptions recording;
  recording.record_unapplied_deletions = true;
  recording.protected_keys = &protected_keys;
  DiffRun recorded = diff(kept, mod, recording);
  EXPECT_EQ(change_keys(recorded.logs), std::vector<std::string>{"DELETE|c"});
  EXPECT_TRUE(is_document(kept, base_text));

  // With apply_delete as well, the deletions apply as they always do.
  Value applied = json(base_text);
  recording.apply_delete = true;
  DiffRun removed = diff(applied, mod, recording);
  EXPECT_EQ(change_keys(removed.logs), std::vector<std::string>{"DELETE|c"});
  EXPECT_TRUE(is_document(applied, R"({"a": 1, "b": 2})"));
  ASSERT_EQ(removed.logs.size(), 1u);
  EXPECT_EQ(removed.logs[0].old_val.as_int64(), 3);
}

// ---- Equivalence with the two walks on generated tables --------------------

// The tables are drawn from the generators' seeded randomness, so every
// seed gives the same documents with every standard library.

// Texts that differ only by what normalising removes, so some "changes" are
// none; Korean and excluded keys as real tables have them.
const char* const kTexts[] = {"검", "검 ", "\u00a0검", "a\r\nb", "a\nb", "", "x", "고블린 전사"};
const char* const kMemberNames[] = {"hp",   "atk",  "desc", "grade", "tags", "stats", "zhCN",
                                    "ruRU", "cost", "B",    "a",     "10",   "9",     "level"};

Value random_scalar(gen::Rng& random) {
  switch (random.below(9)) {
    case 0:
      return Value::integer(static_cast<std::int64_t>(random.below(5)));
    case 1:
      return Value::real(static_cast<double>(random.below(5)));  // 1.0 equals 1
    case 2:
      return Value::real(0.5 * static_cast<double>(random.below(4)));
    case 3:
      return Value::real(std::numeric_limits<double>::quiet_NaN());
    case 4:
      return Value::boolean(random.chance(0.5));
    case 5:
      return Value::null();
    case 6:
      return Value::integer_from_digits(random.chance(0.5) ? "123456789012345678901234567890" : "-9");
    default:
      return Value::string(kTexts[random.below(std::size(kTexts))]);
  }
}

Value random_value(gen::Rng& random, int depth);

// The ways real tables identify their rows, a missing identifier and
// repeated ones included (the identifier space is small on purpose).
void add_identifier(Object& row, gen::Rng& random) {
  const auto id = static_cast<std::int64_t>(random.below(12));
  switch (random.below(8)) {
    case 0:
      row.set("id", Value::integer(id));
      break;
    case 1:
      row.set("ID", Value::integer(id));
      break;
    case 2:
      row.set("Key", Value::string("k" + std::to_string(id)));
      break;
    case 3:
      row.set("Key", Value::string("k"));
      row.set("id", Value::integer(id));
      break;
    case 4:
      row.set("name", Value::string("n" + std::to_string(id)));
      break;
    case 5:
      row.set("Name", Value::string("N" + std::to_string(id)));
      break;
    case 6:
      row.set("id", Value::null());
      break;
    default:
      break;  // unidentified
  }
}

Value random_object(gen::Rng& random, int depth, bool row) {
  Object object;
  if (row) add_identifier(object, random);
  const std::size_t members = random.below(6);
  for (std::size_t i = 0; i < members; ++i)
    object.set(kMemberNames[random.below(std::size(kMemberNames))], random_value(random, depth + 1));
  return Value::object(std::move(object));
}

Value random_array(gen::Rng& random, int depth) {
  Array items;
  const bool rows = random.chance(0.7);
  const std::size_t count = random.below(rows ? 14 : 5);
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(rows ? random_object(random, depth + 1, true) : random_value(random, depth + 1));
  return Value::array(std::move(items));
}

Value random_value(gen::Rng& random, int depth) {
  if (depth >= 4) return random_scalar(random);
  switch (random.below(6)) {
    case 0:
      return random_object(random, depth, false);
    case 1:
      return random_array(random, depth);
    default:
      return random_scalar(random);
  }
}

Value random_table(gen::Rng& random) {
  Object table;
  table.set("version", random_scalar(random));
  table.set("Config", random_object(random, 1, false));
  for (const char* name : {"Items", "Monsters", "Strings"}) {
    Array rows;
    const std::size_t count = 3 + random.below(20);
    for (std::size_t i = 0; i < count; ++i) rows.push_back(random_object(random, 1, true));
    table.set(name, Value::array(std::move(rows)));
  }
  return Value::object(std::move(table));
}

// A mod's version of `value`: values edited, members and items dropped,
// added and reordered, now and then a container turned into the other kind.
Value edited(const Value& value, gen::Rng& random, int depth) {
  if (random.chance(0.04)) return random_value(random, depth);
  if (value.is_object()) {
    Object out;
    std::vector<const Object::Member*> members;
    for (const Object::Member& member : value.as_object()) members.push_back(&member);
    if (random.chance(0.2) && members.size() > 1) std::swap(members.front(), members.back());
    for (const Object::Member* member : members) {
      if (random.chance(0.12)) continue;
      out.set(member->first, edited(member->second, random, depth + 1));
    }
    if (random.chance(0.15))
      out.set(kMemberNames[random.below(std::size(kMemberNames))], random_value(random, depth + 1));
    return Value::object(std::move(out));
  }
  if (value.is_array()) {
    Array out;
    for (const Value& item : value.as_array()) {
      if (random.chance(0.12)) continue;
      out.push_back(edited(item, random, depth + 1));
      if (random.chance(0.05)) out.push_back(random_object(random, depth + 1, true));
    }
    if (random.chance(0.2) && out.size() > 1) std::swap(out.front(), out.back());
    if (random.chance(0.1)) out.push_back(random_value(random, depth + 1));
    return Value::array(std::move(out));
  }
  if (random.chance(0.2)) return random_scalar(random);
  return value.clone();
}

::testing::AssertionResult same_logs(const std::vector<ChangeLogEntry>& a,
                                     const std::vector<ChangeLogEntry>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " entries vs " << b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const ChangeLogEntry& x = a[i];
    const ChangeLogEntry& y = b[i];
    if (x.type() != y.type() || x.msg() != y.msg() || x.change_key() != y.change_key() ||
        !x.old_val.identical(y.old_val) || !x.new_val.identical(y.new_val)) {
      return ::testing::AssertionFailure() << "entry " << i << ":\n  " << x.msg() << "\n  " << y.msg();
    }
  }
  return ::testing::AssertionSuccess();
}

// The cumulative state of one path through a run, kept both ways.
struct PathState {
  Value base;
  HistoryMap history;
};

TEST(RecordUnappliedDeletionsTest, OneWalkGivesWhatCopyThenFoldGive) {
  std::size_t deletions = 0;
  std::size_t labelled_from_history = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    gen::Rng random(seed);
    const Value original = random_table(random);
    PathState two_walks{original.clone(), {}};
    PathState one_walk{original.clone(), {}};
    // A run of mods over one path; each mod edits the original or the mod
    // before it, as real mods build on each other or not.
    Value previous = original.clone();
    for (int step = 0; step < 5; ++step) {
      const Value mod = edited(random.chance(0.5) ? original : previous, random, 0);
      const std::string name = "mod" + std::to_string(step);

      std::vector<ChangeLogEntry> copy_log;
      Value copy = two_walks.base.clone();
      HistoryMap copy_history = two_walks.history;
      DiffOptions logging;
      logging.logs = &copy_log;
      logging.history_map = &copy_history;
      logging.current_mod = name;
      logging.apply_delete = true;
      const DiffResult copy_found = deep_diff_merge(copy, mod, logging);
      DiffOptions folding;
      folding.history_map = &two_walks.history;
      folding.current_mod = name;
      deep_diff_merge(two_walks.base, mod, folding);

      std::vector<ChangeLogEntry> log;
      DiffOptions once;
      once.logs = &log;
      once.history_map = &one_walk.history;
      once.current_mod = name;
      once.record_unapplied_deletions = true;
      const DiffResult found = deep_diff_merge(one_walk.base, mod, once);

      const std::string where = "seed " + std::to_string(seed) + ", mod " + std::to_string(step);
      ASSERT_TRUE(same_logs(copy_log, log)) << where;
      ASSERT_EQ(copy_found.has_deletion, found.has_deletion) << where;
      ASSERT_EQ(copy_found.has_change, found.has_change) << where;
      ASSERT_TRUE(two_walks.base.identical(one_walk.base)) << where << "\n"
                                                           << pretty_text(two_walks.base) << "\n"
                                                           << pretty_text(one_walk.base);
      ASSERT_EQ(two_walks.history, one_walk.history) << where;

      for (const ChangeLogEntry& entry : log) {
        deletions += entry.type() == "DELETE";
        labelled_from_history += entry.msg().find(") '") != std::string::npos &&
                                 entry.msg().find("(mod") != entry.msg().rfind("(mod");
      }
      previous = mod.clone();
    }
  }
  // The generator must reach the cases the equivalence is about.
  EXPECT_GT(deletions, 10000u);
  EXPECT_GT(labelled_from_history, 1000u);
}

}  // namespace
}  // namespace zavrin::test
