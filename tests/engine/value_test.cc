#include "engine/value.h"

#include <gtest/gtest.h>

#include <string>

namespace zavrin {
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
    const Value* found = object.find("k" + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->as_int64(), i);
  }
  std::vector<std::string> doomed;
  for (int i = 0; i < 1000; i += 2) doomed.push_back("k" + std::to_string(i));
  object.erase(doomed);
  ASSERT_EQ(object.size(), 500u);
  EXPECT_EQ(object.members()[0].first, "k1");
  EXPECT_EQ(object.find("k0"), nullptr);
  ASSERT_NE(object.find("k999"), nullptr);
  EXPECT_EQ(object.find("k999")->as_int64(), 999);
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

TEST(ValueTest, MoveAssigningAChildIntoItsParentIsSafe) {
  Array items;
  items.push_back(Value::string("child"));
  Value parent = Value::array(std::move(items));
  parent = std::move(parent.as_array()[0]);
  ASSERT_TRUE(parent.is_string());
  EXPECT_EQ(parent.as_string(), "child");
}

}  // namespace
}  // namespace zavrin
