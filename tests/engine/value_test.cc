#include "engine/value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zavrin::test {
namespace {

TEST(ObjectTest, KeepsInsertionOrderAndReplacesInPlace) {
  Object object;
  object.set("b", Value::integer(1));
  object.set("a", Value::integer(2));
  object.set("b", Value::integer(3));
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object.members()[0].first, "b");
  EXPECT_EQ(object.members()[0].second.as_int64(), 3);
  EXPECT_EQ(object.members()[1].first, "a");
}

TEST(ObjectTest, WideObjectsFindEveryMemberAfterGrowthAndErase) {
  Object object;
  for (int i = 0; i < 1000; ++i) object.set("k" + std::to_string(i), Value::integer(i));
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "k" + std::to_string(i);
    const Value* found = object.find(key);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->as_int64(), i);
    EXPECT_EQ(std::as_const(object).find(key, Object::key_hash(key)), found) << i;
  }
  EXPECT_EQ(std::as_const(object).find("k1000", Object::key_hash("k1000")), nullptr);
  Object narrow;
  narrow.set("a", Value::integer(1));
  EXPECT_FALSE(narrow.has_index());
  EXPECT_TRUE(object.has_index());
  EXPECT_EQ(std::as_const(narrow).find("a", Object::key_hash("a")), narrow.find("a"));
  EXPECT_EQ(std::as_const(narrow).find("b", Object::key_hash("b")), nullptr);
  std::vector<std::string> doomed;
  for (int i = 0; i < 1000; i += 2) doomed.push_back("k" + std::to_string(i));
  object.erase(doomed);
  ASSERT_EQ(object.size(), 500u);
  EXPECT_EQ(object.members()[0].first, "k1");
  EXPECT_EQ(object.find("k0"), nullptr);
  ASSERT_NE(object.find("k999"), nullptr);
  EXPECT_EQ(object.find("k999")->as_int64(), 999);
}

// from_members must give exactly the object that setting each member in
// turn gives: first position, last value, and lookups that find them.
TEST(ObjectTest, FromMembersResolvesRepeatedKeysLikeSettingInTurn) {
  auto keys_of = [](int count, int distinct) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("k" + std::to_string((i * 7) % distinct));
    return keys;
  };
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"empty", {}},
      {"small, no repeats", {"b", "a", "c"}},
      {"small, repeats", {"b", "a", "b", "c", "a", "b"}},
      // Keys that agree in their first eight bytes, and ones that differ
      // only in their length or in a zero byte.
      {"small, long keys", {"abcdefgh_1", "abcdefgh_2", "abcdefgh_1", "abcdefgh", "abcdefgh_2"}},
      {"small, zero bytes", {std::string("a\0", 2), "a", std::string("a\0", 2), std::string("a\0\0", 3)}},
      {"wide, no repeats", keys_of(40, 40)},
      {"wide, repeats", keys_of(60, 25)},
      // Enough gathered members for an index, too few distinct ones to keep it.
      {"wide gathered, small result", keys_of(20, 5)},
  };
  for (const Case& c : cases) {
    Object expected;
    std::vector<Object::Member> gathered;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      expected.set(c.keys[i], Value::integer(static_cast<std::int64_t>(i)));
      gathered.emplace_back(c.keys[i], Value::integer(static_cast<std::int64_t>(i)));
    }
    Object object = Object::from_members(gathered);
    EXPECT_TRUE(gathered.empty()) << c.name;
    EXPECT_TRUE(Value::object(object.clone()).identical(Value::object(expected.clone()))) << c.name;
    for (const auto& [key, value] : expected) {
      const Value* found = object.find(key);
      ASSERT_NE(found, nullptr) << c.name << ": " << key;
      EXPECT_EQ(found->as_int64(), value.as_int64()) << c.name << ": " << key;
    }
    EXPECT_EQ(object.find("absent"), nullptr) << c.name;
    // The object keeps working as an ordinary one afterwards.
    for (int i = 0; i < 30; ++i) object.set("new" + std::to_string(i), Value::integer(i));
    for (int i = 0; i < 30; ++i) {
      const Value* found = object.find("new" + std::to_string(i));
      ASSERT_NE(found, nullptr) << c.name << ": new" << i;
      EXPECT_EQ(found->as_int64(), i);
    }
    for (const auto& [key, value] : expected) EXPECT_NE(object.find(key), nullptr) << c.name << ": " << key;
  }
}

TEST(ValueTest, IntegerDigitsAreCanonicalAndSmallOnesTakeTheFastPath) {
  struct Case {
    const char* digits;
    const char* canonical;
    bool small;
  };
  const Case cases[] = {
      {"0", "0", true},
      {"-0", "0", true},
      {"007", "7", true},
      {"9223372036854775807", "9223372036854775807", true},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"9223372036854775808", "9223372036854775808", false},
      {"-000123456789012345678901234567890", "-123456789012345678901234567890", false},
  };
  for (const Case& c : cases) {
    Value v = Value::integer_from_digits(c.digits);
    EXPECT_EQ(v.integer_digits(), c.canonical) << c.digits;
    EXPECT_EQ(v.is_small_integer(), c.small) << c.digits;
  }
}

TEST(ValueTest, CloneIsDeepAndMovesLeaveNull) {
  Object inner;
  inner.set("x", Value::string("y"));
  Array items;
  items.push_back(Value::object(std::move(inner)));
  items.push_back(Value::integer_from_digits("123456789012345678901234567890"));
  Value original = Value::array(std::move(items));
  Value copy = original.clone();
  ASSERT_TRUE(copy.identical(original));
  copy.as_array()[0].as_object().set("x", Value::string("z"));
  EXPECT_EQ(original.as_array()[0].as_object().find("x")->as_string(), "y");
  Value moved = std::move(original);
  EXPECT_TRUE(original.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved.is_array());
}

// Values hold their strings, arrays and objects in place, so every move
// between kinds must hand the content over and leave a null behind.
TEST(ValueTest, MovesBetweenAllKindsCarryTheContentAndLeaveNull) {
  auto make = [](int kind) {
    switch (kind) {
      case 0:
        return Value::null();
      case 1:
        return Value::boolean(true);
      case 2:
        return Value::integer(-42);
      case 3:
        return Value::integer_from_digits("123456789012345678901234567890");
      case 4:
        return Value::real(-0.5);
      case 5:
        return Value::string("short");
      case 6:
        return Value::string(std::string(100, 'x'));
      case 7: {
        Array items;
        items.push_back(Value::string(std::string(40, 'y')));
        items.push_back(Value::integer(1));
        return Value::array(std::move(items));
      }
      default: {
        Object object;
        for (int i = 0; i < 20; ++i) object.set("k" + std::to_string(i), Value::string(std::string(30, 'z')));
        return Value::object(std::move(object));
      }
    }
  };
  constexpr int kKinds = 9;
  for (int to = 0; to < kKinds; ++to) {
    for (int from = 0; from < kKinds; ++from) {
      Value target = make(to);
      Value source = make(from);
      target = std::move(source);
      EXPECT_TRUE(target.identical(make(from))) << to << " <- " << from;
      EXPECT_TRUE(source.is_null()) << to << " <- " << from;  // NOLINT(bugprone-use-after-move)
    }
    Value source = make(to);
    Value constructed(std::move(source));
    EXPECT_TRUE(constructed.identical(make(to))) << to;
    EXPECT_TRUE(source.is_null()) << to;  // NOLINT(bugprone-use-after-move)
    Value& self = constructed;
    constructed = std::move(self);
    EXPECT_TRUE(constructed.identical(make(to))) << to;
  }
  // A wide object keeps finding its members after moves.
  Value wide = make(8);
  Value moved = std::move(wide);
  ASSERT_NE(moved.as_object().find("k19"), nullptr);
  EXPECT_EQ(moved.as_object().find("k19")->as_string(), std::string(30, 'z'));
}

TEST(ValueTest, MoveAssigningAChildIntoItsParentIsSafe) {
  Array items;
  items.push_back(Value::string("child"));
  Value parent = Value::array(std::move(items));
  parent = std::move(parent.as_array()[0]);
  ASSERT_TRUE(parent.is_string());
  EXPECT_EQ(parent.as_string(), "child");
}

}  // namespace
}  // namespace zavrin::test
