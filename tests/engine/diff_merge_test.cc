/*
 * Checks the diff-merge walk from the outside: pairs of small JSON documents go in, and the tests
 * compare the merged base, the change log and its messages, the result flags and the history map
 * with exact expectations. Documents come from json(), and diff() runs deep_diff_merge with a
 * fresh log; tests that need one log over several calls, or no log at all, call the merge
 * directly. The merge changes its base in place, so a test that expects no change clones the base
 * first. Log order is part of the contract here: the expected lists are compared entry by entry,
 * not as sets.
 */
#include "engine/diff_merge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/json_writer.h"
#include "engine/text_form.h"
#include "tests/engine/diff_fixtures.h"
#include "tests/engine/nested_document.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

using Strings = std::vector<std::string>;

// Options for a run that may delete. The log is left unset because diff() puts in its own; tests
// that call the merge directly either set one or go without.
DiffOptions deleting(std::string mod_name = "M") {
  DiffOptions options;
  options.current_mod = std::move(mod_name);
  options.apply_delete = true;
  return options;
}

// ---- routes and change keys -------------------------------------------------

struct RouteCase {
  // Printed when a check fails, since all cases run inside one test and the line number alone
  // would not tell them apart.
  const char* name;
  const char* base;
  const char* mod;
  // The expected change keys in log order: members by key, with an object's deletions after
  // everything its mod side caused.
  Strings keys;
};

// Each case fixes one rule for how a route is spelled. Members join with "/", while an item's
// bracket follows its array's route directly. An item's bracket holds its identifier, or else an
// ordinal that skips identified items: in [{"id": 1}, "a", {"id": 2}, "b"] the "b" stands at
// position 3 but is Index:1. Key and id together give k_ID5. A Key of "7" and an id of 7 give the
// same identifier, so those two items pair up and only their members differ.
const RouteCase kRouteCases[] = {
    {"nested members",
     R"({"a": {"b": {"c": 1}}})",
     R"({"a": {"b": {"c": 2, "d": 0}}})",
     {"CHANGE|a/b/c", "ADD|a/b/d"}},
    {"identified item",
     R"({"items": [{"ID": 7, "cost": 10}]})",
     R"({"items": [{"ID": 7, "cost": 12}]})",
     {"CHANGE|items[ID:7]/cost"}},
    {"top-level array", R"([{"id": 7, "name": "a"}])", R"([{"id": 7, "name": "b"}])", {"CHANGE|[ID:7]/name"}},
    {"Key and id",
     R"({"t": [{"Key": "k", "id": 5, "v": 1}]})",
     R"({"t": [{"Key": "k", "id": 5, "v": 2}]})",
     {"CHANGE|t[ID:k_ID5]/v"}},
    {"identifier from Key meets identifier from id",
     R"([{"Key": "7", "v": 1}])",
     R"([{"id": 7, "v": 2}])",
     {"ADD|[ID:7]/id", "CHANGE|[ID:7]/v", "DELETE|[ID:7]/Key"}},
    {"unidentified items",
     R"({"list": [1, 2]})",
     R"({"list": [1, 3, 4]})",
     {"CHANGE|list[Index:1]", "ADD|list[Index:2]"}},
    {"ordinals count unidentified items only",
     R"({"l": [{"id": 1}, "a", {"id": 2}, "b"]})",
     R"({"l": [{"id": 1}, "a", {"id": 2}, "c", {"id": 3}, "d"]})",
     {"ADD|l[ID:3]", "CHANGE|l[Index:1]", "ADD|l[Index:2]"}},
    {"deleted ordinals count on the base side",
     R"({"l": ["a", {"id": 1}, "b", "c"]})",
     R"({"l": ["a"]})",
     {"DELETE|l[ID:1]", "DELETE|l[Index:1]", "DELETE|l[Index:2]"}},
    {"nested arrays",
     R"({"m": [[1], [2]]})",
     R"({"m": [[1], [3, 4]]})",
     {"CHANGE|m[Index:1][Index:0]", "ADD|m[Index:1][Index:1]"}},
    {"unidentified object item", R"({"l": [{"x": 1}]})", R"({"l": [{"x": 2}]})", {"CHANGE|l[Index:0]/x"}},
    // Names longer than a key holds in place, at the same and at other
    // positions in two documents: the same members all the same.
    {"long names",
     R"({"a long name": 1, "another long name": {"x": 1}, "a third long name": 3})",
     R"({"another long name": {"x": 2}, "a long name": 1, "a third long name": 3})",
     {"CHANGE|another long name/x"}},
    {"array inside an item",
     R"([{"id": 1, "tags": ["a"]}])",
     R"([{"id": 1, "tags": ["b"]}])",
     {"CHANGE|[ID:1]/tags[Index:0]"}},
    {"top-level member named empty",
     R"({"": {"x": 1}})",
     R"({"": {"x": 2, "y": [3]}})",
     {"CHANGE|x", "ADD|y"}},
    {"keys are not escaped",
     R"({"a/b": 1, "c[ID:1]": 1})",
     R"({"a/b": 2, "c[ID:1]": 2})",
     {"CHANGE|a/b", "CHANGE|c[ID:1]"}},
    {"identifier text as it is", R"([{"name": " 이름 [x] "}])", R"([])", {"DELETE|[ID:이름 [x]]"}},
    {"deleted members",
     R"({"a": {"gone": 1, "kept": 2}, "top": []})",
     R"({"a": {"kept": 2}})",
     {"DELETE|a/gone", "DELETE|top"}},
};

// Runs with deletion on, as several cases expect DELETE keys. The inner loop ties the two
// accessors together: a change key has to begin with the entry's own type and a bar, so
// "CHANGE|a/b/c" is cut to its first seven characters and compared with "CHANGE|".
TEST(DiffRoutesTest, ChangeKeysNameThePlaceOfEachChange) {
  for (const RouteCase& c : kRouteCases) {
    Value base = json(c.base);
    Value mod = json(c.mod);
    DiffRun run = diff(base, mod, deleting());
    EXPECT_EQ(change_keys(run.logs), c.keys) << c.name;
    for (const ChangeLogEntry& entry : run.logs)
      EXPECT_EQ(entry.change_key().substr(0, entry.type().size() + 1), std::string(entry.type()) + "|")
          << c.name;
  }
}

// A route's segments as the walk left them: ".key" for a member, the
// bracket for an item, separated by blanks.
Strings shapes_shown(const std::vector<ChangeLogEntry>& logs, const RouteShapes& shapes) {
  Strings shown;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string_view route = logs[i].route();
    std::string text;
    // Shapes are looked up by the position of the log entry, so the two lists must have the same
    // length and order; the caller asserts the length first.
    for (std::size_t n = 0; n < shapes.segment_count(i); ++n) {
      const RouteSegment segment = shapes.segment(i, n, route);
      // Even a member with an empty name leaves a "." behind, so the text is empty only before the
      // first segment. That is why the route of x inside "" shows as ". .x".
      if (!text.empty()) text += ' ';
      // An item's text already carries its brackets, while a member gets a dot in front. So a
      // member named c[ID:1] shows as ".c[ID:1]", whereas an item of c would show as ".c [ID:1]".
      text += segment.item ? std::string(segment.text) : "." + std::string(segment.key());
    }
    shown.push_back(text);
  }
  return shown;
}

TEST(DiffRoutesTest, ShapesSplitEachRouteWhereTheWalkJoinedIt) {
  struct ShapeCase {
    const char* base;
    const char* mod;
    Strings shapes;
  };
  // The change keys alone can't settle these cases. In the one with "a/b", both the member b of a
  // and the member named "a/b" have the route a/b; the shapes must show two segments for the first
  // and one for the second. The nested one comes first because "a" sorts before "a/b".
  const ShapeCase cases[] = {
      {R"({"a": {"b": {"c": 1}}})", R"({"a": {"b": {"c": 2}}})", {".a .b .c"}},
      {R"({"items": [{"ID": 7, "cost": 10}]})",
       R"({"items": [{"ID": 7, "cost": 12}]})",
       {".items [ID:7] .cost"}},
      {R"([{"id": 7, "name": "a"}])", R"([{"id": 7, "name": "b"}])", {"[ID:7] .name"}},
      {R"({"m": [[1], [2]]})",
       R"({"m": [[1], [3, 4]]})",
       {".m [Index:1] [Index:0]", ".m [Index:1] [Index:1]"}},
      // Keys holding "/" and "[" stay one segment; routes that read alike
      // are told apart.
      {R"({"a/b": 1, "a": {"b": 1}, "c[ID:1]": 1})",
       R"({"a/b": 2, "a": {"b": 2}, "c[ID:1]": 2})",
       {".a .b", ".a/b", ".c[ID:1]"}},
      // A top-level member named empty has the empty route, and its own
      // members none before them.
      {R"({"": {"x": 1}})", R"({"": {"x": 2}})", {". .x"}},
      {R"({"a": {"gone": 1}, "l": [{"id": 1}, "x"]})",
       R"({"a": {}, "l": []})",
       {".a .gone", ".l [ID:1]", ".l [Index:0]"}},
  };
  for (const ShapeCase& c : cases) {
    Value base = json(c.base);
    Value mod = json(c.mod);
    std::vector<ChangeLogEntry> logs;
    RouteShapes shapes;
    DiffOptions options = deleting();
    options.logs = &logs;
    // Shapes are recorded beside the log in the same call, one set for each entry, so both
    // pointers are set here and both containers are new for each case.
    options.route_shapes = &shapes;
    deep_diff_merge(base, mod, options);
    // Must stop the test on a mismatch, because shapes_shown indexes the shapes with positions
    // taken from the log.
    ASSERT_EQ(shapes.size(), logs.size()) << c.base;
    EXPECT_EQ(shapes_shown(logs, shapes), c.shapes) << c.base;
  }
}

// The route argument stands for the place of the whole document. It joins like any parent route:
// "file" and member a give file/a, while "list" and an item give list[Index:0] with no slash
// between.
TEST(DiffRoutesTest, RouteArgumentPrefixesEveryRoute) {
  Value base = json(R"({"a": 1, "l": [{"id": 1, "v": 1}]})");
  Value mod = json(R"({"a": 2, "l": [{"id": 1, "v": 2}]})");
  DiffOptions options = deleting();
  std::vector<ChangeLogEntry> logs;
  options.logs = &logs;
  deep_diff_merge(base, mod, options, "file");
  EXPECT_EQ(change_keys(logs), (Strings{"CHANGE|file/a", "CHANGE|file/l[ID:1]/v"}));

  Value array_base = json(R"([1])");
  Value array_mod = json(R"([2])");
  // The merge appends to the log it is given, so without this the entry list would still begin
  // with the two changes of the first call.
  logs.clear();
  deep_diff_merge(array_base, array_mod, options, "list");
  EXPECT_EQ(change_keys(logs), (Strings{"CHANGE|list[Index:0]"}));
}

// ---- messages ---------------------------------------------------------------

TEST(DiffMessagesTest, ChangedMemberNamesBothModsAndBothTexts) {
  Value base = json(R"({"items": [{"ID": 7, "cost": 10}]})");
  Value mod = json(R"({"items": [{"ID": 7, "cost": 12}]})");
  // The map is keyed by the bare route, without the "CHANGE|" that a change key has. The recorded
  // name L becomes the label of the old value, and current_mod that of the new one.
  HistoryMap history{{"items[ID:7]/cost", "L"}};
  DiffOptions options;
  options.history_map = &history;
  options.current_mod = "M";
  DiffRun run = diff(base, mod, options);
  ASSERT_EQ(run.logs.size(), 1u);
  EXPECT_EQ(run.logs[0].msg(), "[변경] items[ID:7]/cost: (L) '10' -> (M) '12'");
}

TEST(DiffMessagesTest, EveryKindOfChangeHasItsOwnWording) {
  // One document that sets off each kind of change at once. The array members ids, more and vals
  // show the item and value wordings, while new, o and gone show those for members; a stays equal
  // and must leave no entry.
  Value base = json(R"({
    "a": 1, "gone": true, "o": {"x": "old"},
    "ids": [{"id": 1}, {"id": 2, "v": 1}],
    "vals": ["p", "q", "r"], "more": [1]
  })");
  Value mod = json(R"({
    "a": 1, "new": {"k": [1, "s", 1.0, null]}, "o": {"x": "new"},
    "ids": [{"id": 2, "v": 1}, {"id": 3}],
    "vals": ["p", "z"], "more": [1, 2]
  })");
  DiffRun run = diff(base, mod, deleting());
  // The order follows the keys of the mod: ids, more, new, o, vals, and then the deleted member
  // gone. Within ids the addition precedes the deletion. An added container is written in Python's
  // style, with single quotes, None for null, and 1.0 keeping its fraction.
  EXPECT_EQ(messages(run.logs), (Strings{
                                    "[항목추가] ids[ID:3]",
                                    "[항목삭제됨] ids[ID:1]",
                                    "[배열추가] more[Index:1]",
                                    "[추가] new: {'k': [1, 's', 1.0, None]}",
                                    "[변경] o/x: (이전) 'old' -> (M) 'new'",
                                    "[배열값변경] vals[Index:1]: (이전) 'q' -> (M) 'z'",
                                    "[배열삭제됨] vals[Index:2]",
                                    "[삭제됨] gone",
                                }));
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"ADD|ids[ID:3]", "DELETE|ids[ID:1]", "ADD|more[Index:1]", "ADD|new", "CHANGE|o/x",
                     "CHANGE|vals[Index:1]", "DELETE|vals[Index:2]", "DELETE|gone"}));
  // The type is coarser than the wording: item, array and member additions all count as ADD, and
  // the value change in an array is a CHANGE like that of a member.
  Strings types;
  for (const ChangeLogEntry& entry : run.logs) types.emplace_back(entry.type());
  EXPECT_EQ(types, (Strings{"ADD", "DELETE", "ADD", "ADD", "CHANGE", "CHANGE", "DELETE", "DELETE"}));
}

TEST(DiffMessagesTest, OldAndNewTextsStandInQuotesWithoutEscaping) {
  struct Case {
    const char* base;
    const char* mod;
    const char* message;
  };
  // A string that is itself the value is written bare, and a string inside a container gets quotes
  // of its own. Hence '{'x': 'y'}' has quotes within quotes, and the change from "1" to 1 reads
  // '1' -> '1' although it is a real change. The quotes around old and new belong to the change
  // wording; an addition has none.
  const Case cases[] = {
      {R"({"v": "it's"})", R"({"v": "a\nb"})", "[변경] v: (이전) 'it's' -> (M) 'a\nb'"},
      {R"({"v": null})", R"({"v": 0})", "[변경] v: (이전) 'None' -> (M) '0'"},
      {R"({"v": true})", R"({"v": 1e16})", "[변경] v: (이전) 'True' -> (M) '1e+16'"},
      {R"({"v": 2})", R"({"v": 2.5})", "[변경] v: (이전) '2' -> (M) '2.5'"},
      {R"({"v": 1})", R"({"v": {"x": "y"}})", "[변경] v: (이전) '1' -> (M) '{'x': 'y'}'"},
      {R"({"v": [1]})", R"({"v": "s"})", "[변경] v: (이전) '[1]' -> (M) 's'"},
      {R"({"v": "1"})", R"({"v": 1})", "[변경] v: (이전) '1' -> (M) '1'"},
      {R"([[1]])", R"([5])", "[배열값변경] [Index:0]: (이전) '[1]' -> (M) '5'"},
      {R"({})", R"({"v": "a\tb"})", "[추가] v: a\tb"},
  };
  for (const Case& c : cases) {
    Value base = json(c.base);
    Value mod = json(c.mod);
    DiffRun run = diff(base, mod, deleting());
    EXPECT_EQ(messages(run.logs), Strings{c.message}) << c.base << " -> " << c.mod;
  }
}

TEST(DiffMessagesTest, EntriesCarryCopiesOfOldAndNewValues) {
  Value base = json(R"({"c": {"x": 1}, "d": [1, {"deep": true}], "l": [{"id": 1, "w": 2}]})");
  Value mod = json(R"({"a": [1, {"b": 2}], "c": {"x": "2"}, "l": [{"id": 2}]})");
  DiffRun run = diff(base, mod, deleting());
  // Five entries, in the order a, c/x, l[ID:2], l[ID:1], d. The deletion of d comes after both
  // entries of l because an object handles its missing members once the mod's members are done.
  // The count is asserted because the checks below index the log.
  ASSERT_EQ(run.logs.size(), 5u);
  // ADD a: no old value, a copy of the new one.
  EXPECT_EQ(run.logs[0].change_key(), "ADD|a");
  // The side that doesn't exist is null: the old value of an addition here, and the new value of a
  // deletion further down.
  EXPECT_TRUE(run.logs[0].old_val.is_null());
  EXPECT_TRUE(is_document(run.logs[0].new_val, R"([1, {"b": 2}])"));
  // CHANGE c/x: both.
  EXPECT_EQ(run.logs[1].change_key(), "CHANGE|c/x");
  EXPECT_TRUE(is_document(run.logs[1].old_val, "1"));
  EXPECT_TRUE(is_document(run.logs[1].new_val, R"("2")"));
  // ADD l[ID:2], DELETE l[ID:1], DELETE d.
  EXPECT_EQ(run.logs[2].change_key(), "ADD|l[ID:2]");
  EXPECT_TRUE(is_document(run.logs[2].new_val, R"({"id": 2})"));
  EXPECT_EQ(run.logs[3].change_key(), "DELETE|l[ID:1]");
  EXPECT_TRUE(is_document(run.logs[3].old_val, R"({"id": 1, "w": 2})"));
  EXPECT_TRUE(run.logs[3].new_val.is_null());
  EXPECT_EQ(run.logs[4].change_key(), "DELETE|d");
  EXPECT_TRUE(is_document(run.logs[4].old_val, R"([1, {"deep": true}])"));
  EXPECT_TRUE(run.logs[4].new_val.is_null());
}

// ---- order --------------------------------------------------------------------

TEST(DiffOrderTest, MembersAreWalkedInCodePointOrderOfTheirKeys) {
  // Byte order of UTF-8 is code-point order: "B" before "a", "10" before
  // "9", U+FFFF before U+1F600 (UTF-16 would put the emoji first).
  Value base = json(R"({"z": 1})");
  Value mod = json(
      "{\"\U0001F600\": 1, \"\uFFFF\": 1, \"a\": 1, \"\u00e9\": 1, \"9\": 1, \"B\": 1, \"10\": 1, \"z\": 1}");
  DiffRun run = diff(base, mod, deleting());
  // Seven entries for eight members, since z is equal on both sides.
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"ADD|10", "ADD|9", "ADD|B", "ADD|a", "ADD|\u00e9", "ADD|\uFFFF", "ADD|\U0001F600"}));
  // New members go to the end of the base in that order.
  Strings keys;
  // Iterating an object gives its members in stored order, not sorted, so this shows where the
  // merge put the new ones: z keeps its place at the front.
  for (const auto& member : base.as_object()) keys.emplace_back(member.first);
  EXPECT_EQ(keys, (Strings{"z", "10", "9", "B", "a", "\u00e9", "\uFFFF", "\U0001F600"}));
}

// The walk sorts keys by their first eight bytes first; keys that agree
// there ("abcdefgh_a", "abcdefgh_b"; "a" and "a" with a zero byte) are
// still walked in code-point order, row by row.
TEST(DiffOrderTest, EveryRowIsWalkedInItsOwnKeyOrder) {
  Value base = json(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}])");
  // Rows 1 and 2 hold the same keys in opposite orders, and row 3 shares only one of them, so an
  // order worked out for one row can't simply be carried over to the next. Rows 4 and 5 do the
  // same with "a" and "a" plus a zero byte, which differ in length alone.
  Value mod = json(R"([
    {"id": 1, "abcdefgh_b": 0, "abcdefgh_a": 0},
    {"id": 2, "abcdefgh_a": 0, "abcdefgh_b": 0},
    {"id": 3, "abcdefgh_b": 0, "abcdefgh_c": 0},
    {"id": 4, "a\u0000": 0, "a": 0},
    {"id": 5, "a": 0, "a\u0000": 0}
  ])");
  DiffRun run = diff(base, mod, deleting());
  // The length is given because a string built from the bare literal would end at the zero byte
  // and equal "a".
  const std::string a_zero("a\0", 2);
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"ADD|[ID:1]/abcdefgh_a", "ADD|[ID:1]/abcdefgh_b", "ADD|[ID:2]/abcdefgh_a",
                     "ADD|[ID:2]/abcdefgh_b", "ADD|[ID:3]/abcdefgh_b", "ADD|[ID:3]/abcdefgh_c",
                     "ADD|[ID:4]/a", "ADD|[ID:4]/" + a_zero, "ADD|[ID:5]/a", "ADD|[ID:5]/" + a_zero}));
}

TEST(DiffOrderTest, ObjectLogListsModMembersByKeyThenDeletionsInBaseOrder) {
  // The base order z, b, y, a, x and the mod order c, b, a are both unsorted, so the log can't
  // come out right by accident: a, b, c by key from the mod, then z, y, x as the base held them.
  Value base = json(R"({"z": 1, "b": {"q": 1}, "y": 1, "a": 1, "x": 1})");
  Value mod = json(R"({"c": 1, "b": {"q": 2, "r": 1}, "a": 2})");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"CHANGE|a", "CHANGE|b/q", "ADD|b/r", "ADD|c", "DELETE|z", "DELETE|y", "DELETE|x"}));
  // Being changed does not move a member. b and a stay in base order, and c goes to the end.
  EXPECT_TRUE(is_document(base, R"({"b": {"q": 2, "r": 1}, "a": 2, "c": 1})"));
}

TEST(DiffOrderTest, MergedArrayKeepsBaseOrderThenIdentifiedThenUnidentifiedAdditions) {
  // The unidentified items pair as u0 with u0 and u1 with u1, which leaves u2 as ordinal 2.
  // Identified items are paired by identifier wherever they stand, so c is matched although its
  // position differs.
  Value base = json(R"([{"id": "a"}, "u0", {"id": "b"}, {"id": "c"}, "u1"])");
  Value mod = json(R"(["u0", {"id": "n1"}, {"id": "c", "v": 1}, "u1", "u2", {"id": "n2"}, {"id": "a"}])");
  DiffRun run = diff(base, mod, deleting());
  // The log follows the mod through its identified items first, mixing additions with changes
  // inside matched items (n1, c/v, n2). The unidentified addition comes next and the deletion of b
  // last.
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"ADD|[ID:n1]", "ADD|[ID:c]/v", "ADD|[ID:n2]", "ADD|[Index:2]", "DELETE|[ID:b]"}));
  EXPECT_TRUE(is_document(
      base, R"([{"id": "a"}, "u0", {"id": "c", "v": 1}, "u1", {"id": "n1"}, {"id": "n2"}, "u2"])"));
}

TEST(DiffOrderTest, ArrayDeletionsGoByIdentifierOfFirstAppearanceThenOrdinal) {
  // Both items with identifier x are listed before y, although y stands between them in the base:
  // deletions are grouped by identifier, with the groups in order of first appearance. The
  // unidentified p and q follow as ordinals 0 and 1.
  Value base = json(R"(["p", {"id": "x", "n": 1}, {"id": "y"}, "q", {"id": "x", "n": 2}])");
  Value mod = json(R"([])");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(messages(run.logs), (Strings{"[항목삭제됨] [ID:x]", "[항목삭제됨] [ID:x]", "[항목삭제됨] [ID:y]",
                                         "[배열삭제됨] [Index:0]", "[배열삭제됨] [Index:1]"}));
  // The two entries for x have the same message, so only the old values can show that the earlier
  // item is reported first.
  EXPECT_TRUE(is_document(run.logs[0].old_val, R"({"id": "x", "n": 1})"));
  EXPECT_TRUE(is_document(run.logs[1].old_val, R"({"id": "x", "n": 2})"));
  EXPECT_TRUE(is_document(base, "[]"));
}

// Position is not part of an identified item's identity, so a pure reordering sets neither flag,
// even with deletion on.
TEST(DiffOrderTest, SwappedItemsAreNoChangeAndKeepTheBaseOrder) {
  Value base = json(R"([{"id": "A", "v": 1}, {"id": "B", "v": 2}])");
  Value mod = json(R"([{"id": "B", "v": 2}, {"id": "A", "v": 1}])");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_TRUE(run.logs.empty());
  EXPECT_FALSE(run.result.has_change);
  EXPECT_FALSE(run.result.has_deletion);
  EXPECT_TRUE(is_document(base, R"([{"id": "A", "v": 1}, {"id": "B", "v": 2}])"));
}

TEST(DiffOrderTest, UnidentifiedItemsPairByOrdinal) {
  // Taking "b" out of the middle is not recognised as such. Ordinal 1 is compared with ordinal 1,
  // so "b" changes to "c", and the old "c" at ordinal 2 is left over and deleted.
  Value base = json(R"(["a", "b", "c"])");
  Value mod = json(R"(["a", "c"])");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(messages(run.logs),
            (Strings{"[배열값변경] [Index:1]: (이전) 'b' -> (M) 'c'", "[배열삭제됨] [Index:2]"}));
  EXPECT_TRUE(is_document(base, R"(["a", "c"])"));

  Value kept = json(R"(["a", "b", "c"])");
  DiffOptions options = deleting();
  options.apply_delete = false;
  DiffRun without_deletes = diff(kept, mod, options);
  EXPECT_EQ(change_keys(without_deletes.logs), Strings{"CHANGE|[Index:1]"});
  // The same pairing with deletion off keeps the left-over item, so "c" stands twice.
  EXPECT_TRUE(is_document(kept, R"(["a", "c", "c"])"));
}

// ---- duplicate identifiers ----------------------------------------------------

TEST(DiffDuplicatesTest, AreMatchedFirstComeFirstServed) {
  // The first base item takes the only mod item with identifier 7, so n goes from 1 to 3 there.
  // The second finds no partner left and is deleted.
  Value base = json(R"([{"ID": 7, "n": 1}, {"ID": 7, "n": 2}])");
  Value mod = json(R"([{"ID": 7, "n": 3}])");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(messages(run.logs), (Strings{"[변경] [ID:7]/n: (이전) '1' -> (M) '3'", "[항목삭제됨] [ID:7]"}));
  EXPECT_TRUE(is_document(base, R"([{"ID": 7, "n": 3}])"));
  EXPECT_TRUE(run.result.has_change);
  EXPECT_TRUE(run.result.has_deletion);
}

// Each base item can be matched once. The mod's first item uses up the only partner, and the other
// two are added even though the identifier exists. Their change keys are identical, so a change
// key need not be unique within a log.
TEST(DiffDuplicatesTest, ExtraModItemWithAUsedIdentifierIsAdded) {
  Value base = json(R"([{"ID": 7, "n": 1}])");
  Value mod = json(R"([{"ID": 7, "n": 1}, {"ID": 7, "n": 2}, {"ID": 7, "n": 3}])");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(change_keys(run.logs), (Strings{"ADD|[ID:7]", "ADD|[ID:7]"}));
  EXPECT_TRUE(is_document(base, R"([{"ID": 7, "n": 1}, {"ID": 7, "n": 2}, {"ID": 7, "n": 3}])"));
}

// ---- equality inside the walk ----------------------------------------------------

TEST(DiffEqualityTest, WhiteSpaceOnlyDifferencesAreNoChangeAndTheBaseKeepsItsText) {
  Value base = json("{\"a\": \" x y \", \"b\": \"l1\\r\\nl2\", \"c\": \"p q\", \"l\": [\"s\"]}");
  Value mod = json("{\"a\": \"x y\", \"b\": \"l1\\nl2\\u3000\", \"c\": \"p\u00a0q\", \"l\": [\"\\ts\\n\"]}");
  Value original = base.clone();
  DiffRun run = diff(base, mod, deleting());
  EXPECT_TRUE(run.logs.empty());
  // An empty log alone would not show a silent rewrite; the clone does, as identical() compares
  // the texts as they stand.
  EXPECT_TRUE(base.identical(original));
}

TEST(DiffEqualityTest, NumbersAndBooleansByExactValue) {
  // 9007199254740993 is 2^53 + 1, which a double can't hold: converted, it would become
  // 9007199254740992 and d would look equal. Booleans compare as 1 and 0, so true equals 1 and
  // false equals -0.0, but a number never equals its text or null here.
  Value base = json(R"({"a": 1, "b": true, "c": false, "d": 9007199254740993, "e": 1, "n": NaN, "s": 1})");
  Value mod =
      json(R"({"a": 1.0, "b": 1, "c": -0.0, "d": 9007199254740992.0, "e": "1", "n": NaN, "s": null})");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(change_keys(run.logs), (Strings{"CHANGE|d", "CHANGE|e", "CHANGE|s"}));
  // Equal values leave the base's own form in place.
  EXPECT_TRUE(base.as_object().find("a")->is_integer());
  EXPECT_TRUE(base.as_object().find("b")->is_bool());
}

// Regression: a NaN that stays NaN was reported as a change on every run.
TEST(DiffEqualityTest, NanThatStaysNanIsNoChange) {
  Value base = json(R"({"v": NaN, "l": [NaN]})");
  Value mod = json(R"({"v": NaN, "l": [NaN]})");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_TRUE(run.logs.empty());
  EXPECT_FALSE(run.result.has_change);
}

// ---- pairs that cannot be compared ----------------------------------------------

TEST(DiffDispatchTest, ObjectAgainstArrayOrScalarsAtTheTopDoNothing) {
  // An object facing an array is skipped wherever it occurs: as a member, as an item at the same
  // ordinal, or at the top. At the top, pairs with a scalar are skipped as well. Further down a
  // scalar against a container is an ordinary CHANGE, as the message cases show.
  const char* pairs[][2] = {
      {R"({"a": {"x": 1}})", R"({"a": [1]})"},
      {R"({"a": [1]})", R"({"a": {"x": 1}})"},
      {R"([{"x": 1}])", R"([[1]])"},
      {R"({"x": 1})", R"([1])"},
      {R"([1])", R"({"x": 1})"},
      {R"(1)", R"(2)"},
      {R"(null)", R"({"x": 1})"},
      {R"({"x": 1})", R"("s")"},
  };
  for (const auto& pair : pairs) {
    Value base = json(pair[0]);
    Value mod = json(pair[1]);
    Value original = base.clone();
    // The map is passed in empty so that a stray record for a skipped pair would show.
    HistoryMap history;
    DiffOptions options = deleting();
    options.history_map = &history;
    DiffRun run = diff(base, mod, options);
    EXPECT_TRUE(run.logs.empty()) << pair[0] << " vs " << pair[1];
    EXPECT_FALSE(run.result.has_change);
    EXPECT_FALSE(run.result.has_deletion);
    EXPECT_TRUE(history.empty());
    EXPECT_TRUE(base.identical(original)) << pair[0] << " vs " << pair[1];
  }
}

// ---- excluded keys ------------------------------------------------------------------

TEST(DiffExcludedKeysTest, AreNeverComparedAddedOrDeletedAtAnyDepth) {
  // The seven codes cover each way to differ at several depths: zhCN, plPL and jaJP have new
  // values, esES and itIT are missing from the mod, and ruRU and zhTW are new in it. Deletion is
  // on, so the missing ones would be removed if they were looked at.
  Value base =
      json(R"({"zhCN": "a", "esES": 1, "t": {"plPL": [1], "l": [{"id": 1, "jaJP": "x", "itIT": {}}]}})");
  Value mod =
      json(R"({"zhCN": "b", "ruRU": "new", "t": {"plPL": [2], "l": [{"id": 1, "jaJP": "y", "zhTW": 1}]}})");
  Value original = base.clone();
  DiffRun run = diff(base, mod, deleting());
  EXPECT_TRUE(run.logs.empty());
  EXPECT_FALSE(run.result.has_change);
  EXPECT_FALSE(run.result.has_deletion);
  EXPECT_TRUE(base.identical(original));
}

// Exclusion applies while two objects are compared member by member. An added member or item has
// no counterpart to compare, so its subtree is copied whole, with zhCN and ruRU in it.
TEST(DiffExcludedKeysTest, AnAddCopiesTheWholeSubtreeExcludedKeysIncluded) {
  Value base = json(R"({"l": []})");
  Value mod = json(R"({"new": {"zhCN": "x", "v": 1}, "l": [{"id": 1, "ruRU": "y"}, ["esES"]]})");
  DiffRun run = diff(base, mod, deleting());
  EXPECT_EQ(change_keys(run.logs), (Strings{"ADD|l[ID:1]", "ADD|l[Index:0]", "ADD|new"}));
  EXPECT_TRUE(
      is_document(base, R"({"l": [{"id": 1, "ruRU": "y"}, ["esES"]], "new": {"zhCN": "x", "v": 1}})"));
}

TEST(DiffExcludedKeysTest, TheSevenLocalisationCodes) {
  for (const char* key : {"zhCN", "esES", "plPL", "jaJP", "itIT", "zhTW", "ruRU"})
    EXPECT_TRUE(is_excluded_key(key)) << key;
  // The match is exact: case, length and a trailing blank all matter, and the empty key is an
  // ordinary one.
  for (const char* key : {"zhcn", "ZHCN", "enUS", "koKR", "zhCN ", "zhC", "", "name"})
    EXPECT_FALSE(is_excluded_key(key)) << key;
}

// ---- filters ------------------------------------------------------------------------

TEST(DiffFiltersTest, AChangeOutsideTheAllowedKeysLeavesNoTrace) {
  Value base = json(R"({"r": {"a": 1, "d": 1}, "l": [1, {"id": 1}]})");
  // Against the base this holds each kind of change: r/a changes, r/k is new, r/d is missing, and
  // l has a changed value, an added value, an added item and a deleted item. None of their keys is
  // in the allowed set.
  Value mod = json(R"({"r": {"a": 2, "k": 1}, "l": [2, 3, {"id": 2}]})");
  Value original = base.clone();
  const ChangeKeySet allowed{"CHANGE|elsewhere"};
  HistoryMap history{{"x", "L"}};
  DiffOptions options = deleting();
  options.allowed_keys = &allowed;
  options.history_map = &history;
  DiffRun run = diff(base, mod, options);
  EXPECT_TRUE(run.logs.empty());
  EXPECT_FALSE(run.result.has_change);
  EXPECT_FALSE(run.result.has_deletion);
  // The map starts with an entry so that both a lost record and an added one would be noticed.
  EXPECT_EQ(history, (HistoryMap{{"x", "L"}}));
  EXPECT_TRUE(base.identical(original));
}

TEST(DiffFiltersTest, OnlyAllowedChangesApply) {
  Value base = json(R"({"r": {"a": 1, "b": 1, "d": 1, "e": 1}, "l": [{"id": 1}, {"id": 2}]})");
  Value mod = json(R"({"r": {"a": 2, "b": 2, "k": 1, "m": 1}, "l": [{"id": 3}, {"id": 4}]})");
  // The type is part of the key, so allowing "CHANGE|r/b" allows nothing else at that route. For
  // each kind of change there is also one that is left out: a stays 1, d and item 2 survive, and k
  // and item 3 are not added.
  const ChangeKeySet allowed{"CHANGE|r/b", "ADD|r/m", "DELETE|r/e", "ADD|l[ID:4]", "DELETE|l[ID:1]"};
  HistoryMap history;
  DiffOptions options = deleting();
  options.allowed_keys = &allowed;
  options.history_map = &history;
  DiffRun run = diff(base, mod, options);
  EXPECT_EQ(change_keys(run.logs),
            (Strings{"ADD|l[ID:4]", "DELETE|l[ID:1]", "CHANGE|r/b", "ADD|r/m", "DELETE|r/e"}));
  EXPECT_TRUE(is_document(base, R"({"r": {"a": 1, "b": 2, "d": 1, "m": 1}, "l": [{"id": 2}, {"id": 4}]})"));
  // Only the applied changes and additions are recorded. r/e and l[ID:1] were deleted and leave no
  // route behind.
  EXPECT_EQ(history, (HistoryMap{{"r/b", "M"}, {"r/m", "M"}, {"l[ID:4]", "M"}}));
}

TEST(DiffFiltersTest, ProtectedDeletionsStayEvenWhenAllowed) {
  Value base = json(R"({"a": 1, "b": 1, "c": 2, "l": [{"id": 1}, "x"]})");
  Value mod = json(R"({"c": 3, "l": []})");
  const ChangeKeySet allowed{"DELETE|a", "DELETE|b", "DELETE|l[ID:1]", "DELETE|l[Index:0]", "CHANGE|c"};
  // Protection concerns deletions only: the CHANGE goes through.
  const ChangeKeySet protected_keys{"DELETE|a", "DELETE|l[ID:1]", "CHANGE|c"};
  DiffOptions options = deleting();
  options.allowed_keys = &allowed;
  options.protected_keys = &protected_keys;
  DiffRun run = diff(base, mod, options);
  EXPECT_EQ(change_keys(run.logs), (Strings{"CHANGE|c", "DELETE|l[Index:0]", "DELETE|b"}));
  EXPECT_TRUE(is_document(base, R"({"a": 1, "c": 3, "l": [{"id": 1}]})"));

  // Without allowed keys protection still holds.
  Value again = json(R"({"a": 1, "b": 1})");
  DiffOptions only_protected = deleting();
  only_protected.protected_keys = &protected_keys;
  DiffRun second = diff(again, json(R"({})"), only_protected);
  EXPECT_EQ(change_keys(second.logs), Strings{"DELETE|b"});
  EXPECT_TRUE(is_document(again, R"({"a": 1})"));
}

TEST(DiffFiltersTest, WithoutApplyDeleteNothingIsLookedForOrRemoved) {
  Value base = json(R"({"a": 1, "l": [{"id": 1}, "x"], "o": {"gone": 1}})");
  // Something is missing at each level: a member at the top, an identified and an unidentified
  // item in l, and a member inside o.
  Value mod = json(R"({"l": [], "o": {}})");
  Value original = base.clone();
  DiffOptions options = deleting();
  options.apply_delete = false;
  DiffRun run = diff(base, mod, options);
  EXPECT_TRUE(run.logs.empty());
  EXPECT_FALSE(run.result.has_deletion);
  EXPECT_TRUE(base.identical(original));
}

TEST(DiffFiltersTest, FlagsReportOnlyAppliedChangesAtAnyDepth) {
  struct Case {
    const char* base;
    const char* mod;
    bool has_deletion;
    bool has_change;
  };
  // The third case gives both flags from one inner array: 1 against 3 is a change, and the 2
  // without a partner is a deletion. The last compares 1 with 1.0, which are equal, so neither
  // flag is set.
  const Case cases[] = {
      {R"({"a": {"b": [{"id": 1, "v": 1}]}})", R"({"a": {"b": [{"id": 1, "v": 2}]}})", false, true},
      {R"({"a": {"b": [{"id": 1, "v": 1}]}})", R"({"a": {"b": [{"id": 1}]}})", true, false},
      {R"({"a": {"b": [[1, 2]]}})", R"({"a": {"b": [[3]]}})", true, true},
      {R"({"a": {"b": [{"id": 1, "v": 1}]}})", R"({"a": {"b": [{"id": 1, "v": 1.0}]}})", false, false},
  };
  for (const Case& c : cases) {
    Value base = json(c.base);
    // No log is passed here: the flags must be right without one.
    DiffResult result = deep_diff_merge(base, json(c.mod), deleting());
    EXPECT_EQ(result.has_deletion, c.has_deletion) << c.base << " -> " << c.mod;
    EXPECT_EQ(result.has_change, c.has_change) << c.base << " -> " << c.mod;
  }
}

// The log is optional, and leaving it out must not alter the outcome. Two equal bases are merged
// with the same mod, one with a log and one without, over changes, additions and deletions in
// objects and arrays.
TEST(DiffFiltersTest, WithoutALogTheMergeIsTheSame) {
  const char* base_text =
      R"({"a": 1, "d": 0, "l": [{"id": 1, "v": [1, 2]}, {"id": 2}, "s"], "o": {"x": "y"}})";
  const char* mod_text =
      R"({"a": 2, "n": {"k": 1}, "l": [{"id": 1, "v": [3]}, {"id": 3}, "t", "u"], "o": {}})";
  Value logged = json(base_text);
  Value quiet = json(base_text);
  Value mod = json(mod_text);
  DiffRun run = diff(logged, mod, deleting());
  DiffResult result = deep_diff_merge(quiet, mod, deleting());
  EXPECT_TRUE(quiet.identical(logged)) << text_of(quiet);
  EXPECT_EQ(result.has_change, run.result.has_change);
  EXPECT_EQ(result.has_deletion, run.result.has_deletion);
}

// ---- previous-value labels and the history map ------------------------------------

std::string label_of(const std::string& message) {
  // Takes what stands between the first ": (" and the next ")", so "v: (이전) '1' -> ..." gives
  // "이전". It is meant for messages of changes; an addition or deletion carries no label to find.
  const std::size_t open = message.find(": (") + 3;
  return message.substr(open, message.find(')', open) - open);
}

TEST(DiffHistoryTest, LabelComesFromTheHistoryMap) {
  struct Case {
    const char* name;
    bool with_map;
    HistoryMap history;
    const char* label;
  };
  // Three outcomes: with no map or an empty one nothing is known of earlier mods, a map that has
  // other routes but not this one marks the value as the original, and a recorded route gives the
  // mod's name.
  const Case cases[] = {
      {"no map", false, {}, "이전"},
      {"empty map", true, {}, "이전"},
      {"map without the route", true, {{"other", "L"}}, "원본"},
      {"route recorded for L", true, {{"t[ID:1]/v", "L"}}, "L"},
  };
  for (const Case& c : cases) {
    Value base = json(R"({"t": [{"id": 1, "v": 1}]})");
    // A copy, because the merge writes to the map it is given and the cases are const.
    HistoryMap history = c.history;
    DiffOptions options = deleting();
    if (c.with_map) options.history_map = &history;
    DiffRun run = diff(base, json(R"({"t": [{"id": 1, "v": 2}]})"), options);
    ASSERT_EQ(run.logs.size(), 1u) << c.name;
    EXPECT_EQ(label_of(run.logs[0].msg()), c.label) << c.name;
  }
}

// Regression: the first mod to touch a file labelled only its first change
// "previous", because the call's own history writes made the map non-empty.
TEST(DiffHistoryTest, FirstModToTouchAFileLabelsEveryChangePrevious) {
  Value base = json(R"({"a": 1, "b": 1, "l": ["x"]})");
  Value mod = json(R"({"a": 2, "b": 2, "c": 0, "l": ["y"]})");
  HistoryMap history;
  DiffOptions options = deleting("First");
  options.history_map = &history;
  DiffRun run = diff(base, mod, options);
  EXPECT_EQ(messages(run.logs),
            (Strings{"[변경] a: (이전) '1' -> (First) '2'", "[변경] b: (이전) '1' -> (First) '2'",
                     "[추가] c: 0", "[배열값변경] l[Index:0]: (이전) 'x' -> (First) 'y'"}));
  // Additions are recorded too, as c shows, and array values under their ordinal route.
  EXPECT_EQ(history, (HistoryMap{{"a", "First"}, {"b", "First"}, {"c", "First"}, {"l[Index:0]", "First"}}));

  // The next mod reads the names the first one left.
  DiffOptions next = deleting("Second");
  next.history_map = &history;
  // Diffed against the base that the first mod has already changed, so a goes from 2 to 3. b, c
  // and l are equal now and make no entries.
  DiffRun second = diff(base, json(R"({"a": 3, "b": 2, "c": 0, "d": 1, "l": ["y"]})"), next);
  EXPECT_EQ(messages(second.logs), (Strings{"[변경] a: (First) '2' -> (Second) '3'", "[추가] d: 1"}));
  EXPECT_EQ(history.entries().at("a"), "Second");
  EXPECT_EQ(history.entries().at("d"), "Second");
}

TEST(DiffHistoryTest, AMapInUseIsReadAsItStandsDuringTheCall) {
  // The second item with identifier 1 changes a route the first one has
  // just recorded.
  const char* base_text = R"([{"id": 1, "v": 1}, {"id": 1, "v": 1}])";
  const char* mod_text = R"([{"id": 1, "v": 2}, {"id": 1, "v": 3}])";

  // The map holds another route at the start, so the first change reads as the original. By the
  // second change that same route has been recorded for M, and this is what its label shows.
  Value base = json(base_text);
  HistoryMap history{{"other", "L"}};
  DiffOptions options = deleting();
  options.history_map = &history;
  DiffRun run = diff(base, json(mod_text), options);
  EXPECT_EQ(messages(run.logs),
            (Strings{"[변경] [ID:1]/v: (원본) '1' -> (M) '2'", "[변경] [ID:1]/v: (M) '1' -> (M) '3'"}));

  // The same documents with an empty map: both labels stay "previous", even though the first
  // change has recorded the route by then. Whether the map was empty is decided once for the call.
  Value fresh = json(base_text);
  HistoryMap empty;
  options.history_map = &empty;
  DiffRun first = diff(fresh, json(mod_text), options);
  EXPECT_EQ(messages(first.logs),
            (Strings{"[변경] [ID:1]/v: (이전) '1' -> (M) '2'", "[변경] [ID:1]/v: (이전) '1' -> (M) '3'"}));
}

// A deleted value has no current mod to name. Even the existing record for a stays as it was after
// a itself is gone.
TEST(DiffHistoryTest, DeletionsWriteNothing) {
  Value base = json(R"({"a": 1, "l": [{"id": 1}]})");
  HistoryMap history{{"a", "L"}};
  DiffOptions options = deleting();
  options.history_map = &history;
  DiffRun run = diff(base, json(R"({"l": []})"), options);
  EXPECT_EQ(run.logs.size(), 2u);
  EXPECT_EQ(history, (HistoryMap{{"a", "L"}}));
}

// Enough routes to outgrow the map's first table several times, with every
// route met again by a later mod.
TEST(DiffHistoryTest, AMapOfManyRoutesKeepsEachRoutesLatestMod) {
  constexpr int kRoutes = 3000;
  HistoryMap history;
  for (int i = 0; i < kRoutes; ++i) history.set("t[ID:" + std::to_string(i) + "]/v", "A");
  // Copied before the second round of writes, so that a table shared between the two maps would
  // show up as changed names in the copy.
  const HistoryMap before_b = history;
  for (int i = 0; i < kRoutes; i += 2) history.set("t[ID:" + std::to_string(i) + "]/v", "B");
  // The empty string is a route like any other; a top-level member named empty has it.
  history.set("", "C");

  // One entry more than the loop wrote, for the empty route. Writing B over A replaces the name
  // and adds no entry.
  EXPECT_EQ(history.size(), static_cast<std::size_t>(kRoutes) + 1);
  for (int i = 0; i < kRoutes; ++i) {
    // find gives null for an unknown route, so the assertion has to precede the use of the result.
    // One star follows the pointer and the second reaches the text of the shared name.
    const SharedName* mod = history.find("t[ID:" + std::to_string(i) + "]/v");
    ASSERT_NE(mod, nullptr) << i;
    EXPECT_EQ(**mod, i % 2 == 0 ? "B" : "A") << i;
  }
  EXPECT_EQ(**history.find(""), "C");
  // A recorded route is found only by its full text: neither its beginning nor a longer text that
  // starts with it will match.
  EXPECT_EQ(history.find("t[ID:0]"), nullptr);
  EXPECT_EQ(history.find("t[ID:0]/v/"), nullptr);
  // A copy is a map of its own.
  EXPECT_EQ(before_b.size(), static_cast<std::size_t>(kRoutes));
  EXPECT_EQ(**before_b.find("t[ID:0]/v"), "A");
  EXPECT_NE(history, before_b);
}

// ---- ownership --------------------------------------------------------------------

// The messages are made when they are read, long after the call: the names
// they quote must not hang on the history map or the options of the call.
TEST(DiffOwnershipTest, MessagesReadAfterTheMapAndTheOptionsAreGone) {
  // Declared outside the block so that the entries outlive the base, the mod, the map and the
  // options, all of which end with it.
  std::vector<ChangeLogEntry> logs;
  {
    Value base = json(R"({"a": 1, "b": 1, "l": ["x"]})");
    auto history = std::make_unique<HistoryMap>(HistoryMap{{"a", "Earlier mod"}});
    // A name of forty characters is too long for the in-place storage of the common std::string
    // implementations, so it lies on the heap, where use after release is more likely to be
    // noticed.
    auto options = std::make_unique<DiffOptions>(deleting(std::string(40, 'M')));
    options->history_map = history.get();
    options->logs = &logs;
    deep_diff_merge(base, json(R"({"a": 2, "b": 3, "l": ["y"]})"), *options);
    // Cleared before it is destroyed, so entries that pointed into the map would lose their names
    // at this step already.
    history->clear();
    options.reset();
    history.reset();
  }
  std::vector<ChangeLogEntry> copies;
  // Cloned before the originals are cleared: a copy has to hold its names itself, not by way of
  // the entry it came from.
  for (const ChangeLogEntry& entry : logs) copies.push_back(entry.clone());
  logs.clear();
  const std::string mod(40, 'M');
  EXPECT_EQ(messages(copies), (Strings{"[변경] a: (Earlier mod) '1' -> (" + mod + ") '2'",
                                       "[변경] b: (원본) '1' -> (" + mod + ") '3'",
                                       "[배열값변경] l[Index:0]: (원본) 'x' -> (" + mod + ") 'y'"}));
  EXPECT_EQ(change_keys(copies), (Strings{"CHANGE|a", "CHANGE|b", "CHANGE|l[Index:0]"}));
}

// Appends to every array and sets a member in every object of `value`.
void scribble(Value& value) {
  // Goes through the children before it adds anything at this level. The other way round, the
  // recursion would reach the new "scribbled" string and turn it into "scribbled!". Strings get a
  // "!" and containers one more part; numbers, booleans and null stay as they are.
  if (value.is_array()) {
    for (Value& item : value.as_array()) scribble(item);
    value.as_array().push_back(Value::string("scribbled"));
  } else if (value.is_object()) {
    Object& object = value.as_object();
    for (std::size_t i = 0; i < object.size(); ++i) scribble(object.value_at(i));
    object.set("scribbled", Value::integer(1));
  } else if (value.is_string()) {
    value = Value::string(std::string(value.as_string()) + "!");
  }
}

TEST(DiffOwnershipTest, BaseModAndLogShareNoParts) {
  const char* merged =
      R"({"c": {"y": "2"}, "l": [{"id": 1, "v": {"z": [3]}}, {"id": 2, "w": [4]}], "u": [5, [6]], "a": {"x": [1]}})";
  Value base = json(R"({"c": "1", "l": [{"id": 1, "v": "1"}, {"id": 3}], "u": [[0]]})");
  Value mod = json(
      R"({"a": {"x": [1]}, "c": {"y": "2"}, "l": [{"id": 1, "v": {"z": [3]}}, {"id": 2, "w": [4]}], "u": [5, [6]]})");
  DiffRun run = diff(base, mod, deleting());
  // Seven entries: a added, c changed, v in item 1 changed, item 2 added, item 3 deleted, ordinal
  // 0 of u changed from [0] to 5, and [6] added at ordinal 1. So containers are copied into the
  // base by each way that brings in new values.
  ASSERT_EQ(run.logs.size(), 7u);
  ASSERT_TRUE(is_document(base, merged));

  // Whatever the call could have shared with the base is changed in place.
  for (ChangeLogEntry& entry : run.logs) {
    scribble(entry.old_val);
    scribble(entry.new_val);
  }
  // Altered after the log values: the base would show it if any subtree had been taken over from
  // the mod without a copy.
  scribble(mod);
  EXPECT_TRUE(is_document(base, merged));

  // And the other way round: changing the merged base leaves the log alone.
  scribble(base);
  // The value of a, {"x": [1]}, with the marks of a single scribble. Had it shared parts with the
  // mod or the base, the later rounds would have added more.
  EXPECT_TRUE(is_document(run.logs[0].new_val, R"({"x": [1, "scribbled"], "scribbled": 1})"));
}

TEST(DiffOwnershipTest, LogValuesAreCopiesOfTheirOwn) {
  Value base = json(R"({"c": {"k": 1}, "s": [[1]]})");
  Value mod = json(R"({"a": {"x": [1]}, "c": {"k": [2]}, "s": [[1], [3]]})");
  DiffRun run = diff(base, mod, deleting());
  ASSERT_EQ(run.logs.size(), 3u);
  // Replacing both documents releases their trees, so the log values must stand on their own when
  // they are read below.
  base = Value::null();
  mod = Value::null();
  EXPECT_TRUE(is_document(run.logs[0].new_val, R"({"x": [1]})"));
  EXPECT_TRUE(is_document(run.logs[1].old_val, "1"));
  EXPECT_TRUE(is_document(run.logs[1].new_val, "[2]"));
  EXPECT_TRUE(is_document(run.logs[2].new_val, "[3]"));
}

// ---- depth and size -----------------------------------------------------------------

std::string text_of_leaf(const Value& document) {
  // Follows one path down in a loop, so the depth costs no stack. It expects each object on the
  // way to have a "k" and each array at least one item.
  const Value* value = &document;
  while (value->is_container())
    value = value->is_object() ? value->as_object().find("k") : &value->as_array()[0];
  return plain_text(*value);
}

// The route of the leaf of nested(depth, ...).
std::string nested_route(std::size_t depth) {
  std::string route;
  // The test comes before the decrement, so the body sees depth - 1 down to 0 and the unsigned
  // counter ends the loop without wrapping inside it.
  for (std::size_t level = depth; level-- > 0;) {
    // Odd levels are arrays and even ones objects. For depth 3 the levels 2, 1, 0 give "k",
    // "[Index:0]" and "/k", so the route is k[Index:0]/k. The slash is left out only when an
    // object is outermost.
    if (level % 2 == 1)
      route += "[Index:0]";
    else
      route += route.empty() ? "k" : "/k";
  }
  return route;
}

// Worker threads have the smallest stacks the runs ever get.
TEST(DiffDepthTest, ThousandLevelDocumentsDiffCopyAndFreeOnAWorkerThread) {
  constexpr std::size_t kDepth = 1000;
  // These outlive the worker's lambda, which fills them by reference; the checks follow after it.
  // The documents themselves are local to the lambda, so freeing them happens on the worker's
  // stack too.
  std::vector<ChangeLogEntry> logs;
  DiffResult changed;
  DiffResult added;
  bool copies_identical = false;
  std::string merged_leaf;
  on_worker_thread([&] {
    Value base = nested(kDepth, Value::integer(1));
    Value mod = nested(kDepth, Value::integer(2));
    Value copy = base.clone();
    copies_identical = copy.identical(base);
    DiffOptions options = deleting();
    options.logs = &logs;
    changed = deep_diff_merge(base, mod, options);
    merged_leaf = text_of_leaf(base);

    // A whole deep subtree added in one piece, then deleted again.
    Value grown = json("{}");
    Value deep_mod = json("{}");
    // One level less than kDepth, because the member "new" adds the level above it.
    deep_mod.as_object().set("new", nested(kDepth - 1, Value::null()));
    added = deep_diff_merge(grown, deep_mod, options);
    // The same options are used for all three calls, so their entries gather in one log: the
    // changed leaf, the added subtree and its deletion.
    deep_diff_merge(grown, json("{}"), options);
  });
  EXPECT_TRUE(copies_identical);
  EXPECT_TRUE(changed.has_change);
  EXPECT_TRUE(added.has_change);
  EXPECT_EQ(merged_leaf, "2");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].change_key(), "CHANGE|" + nested_route(kDepth));
  EXPECT_EQ(logs[1].change_key(), "ADD|new");
  EXPECT_EQ(logs[2].change_key(), "DELETE|new");
}

TEST(DiffSizeTest, FiftyThousandItemTableMatchesEveryItemByIdentifier) {
  // Large enough that comparing each item with each other one would mean billions of steps, so a
  // matching that went quadratic would be felt as a slow test.
  constexpr int kItems = 50000;
  Array base_items;
  Array mod_items;
  for (int i = 0; i < kItems; ++i) {
    // Builds an equal item for each side, with nothing shared between them. zhCN is there as an
    // excluded key in each row.
    for (Array* items : {&base_items, &mod_items}) {
      Object item;
      item.set("Key", Value::string("Item"));
      item.set("id", Value::integer(i));
      item.set("cost", Value::integer(i % 100));
      item.set("zhCN", Value::string("x"));
      items->push_back(Value::object(std::move(item)));
    }
    // The costs run from 0 to 99, so -1 always differs and each twentieth item is one certain
    // change.
    if (i % 20 == 0) mod_items.back().as_object().set("cost", Value::integer(-1));
  }
  // Delete the first 100 items, add 100 new ones at the front of the mod.
  mod_items.erase(mod_items.begin(), mod_items.begin() + 100);
  // Each item goes in at the front, so they end up reversed: id 50099 is first and 50000 is last
  // of the hundred. They stand before the item with id 100.
  for (int i = 0; i < 100; ++i) {
    Object item;
    item.set("Key", Value::string("Item"));
    item.set("id", Value::integer(kItems + i));
    mod_items.insert(mod_items.begin(), Value::object(std::move(item)));
  }
  Value base = Value::array(std::move(base_items));
  Value mod = Value::array(std::move(mod_items));
  DiffRun run = diff(base, mod, deleting());

  std::size_t adds = 0, changes = 0, deletes = 0;
  for (const ChangeLogEntry& entry : run.logs) {
    // The comparison adds 1 or 0, so each entry is counted under its own type.
    adds += entry.type() == "ADD";
    changes += entry.type() == "CHANGE";
    deletes += entry.type() == "DELETE";
  }
  EXPECT_EQ(adds, 100u);
  // Every twentieth of the items that survive: (50000 - 100) / 20 = 2495. The changes in items 0,
  // 20, 40, 60 and 80 went away with the first hundred.
  EXPECT_EQ(changes, static_cast<std::size_t>((kItems - 100) / 20));
  EXPECT_EQ(deletes, 100u);
  // The mod begins with its new items, so entries 0 to 99 are additions. Entry 100 is then the
  // first change, at id 100, which is a multiple of 20, and the deletions close the log in base
  // order with id 99.
  EXPECT_EQ(run.logs.front().change_key(), "ADD|[ID:Item_ID50099]");
  EXPECT_EQ(run.logs[100].change_key(), "CHANGE|[ID:Item_ID100]/cost");
  EXPECT_EQ(run.logs.back().change_key(), "DELETE|[ID:Item_ID99]");
  // A hundred out and a hundred in leaves the count as it was. It is asserted because the next
  // lines index the array.
  ASSERT_EQ(base.as_array().size(), static_cast<std::size_t>(kItems));
  EXPECT_EQ(base.as_array()[0].as_object().find("id")->as_int64(), 100);
  // The 49900 surviving items fill the places 0 to 49899 in base order, from id 100 to id 49999.
  // The additions follow from place 49900 in the order of the mod, so id 50099 comes first among
  // them.
  EXPECT_EQ(base.as_array()[kItems - 101].as_object().find("id")->as_int64(), kItems - 1);
  EXPECT_EQ(base.as_array()[kItems - 100].as_object().find("id")->as_int64(), kItems + 99);
}

}  // namespace
}  // namespace zavrin::test
