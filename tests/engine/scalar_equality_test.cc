/*
 * Checks when two JSON scalars count as equal, both as they stand and after their text has been
 * normalised. One table of pairs is run through the plain comparison and both normalising ones, a
 * second table pins down what normalising does to text, and a cross product of strings then ties
 * the two together. The fast comparison is held to the same answers as the slower one throughout
 * those pairs.
 */
#include "engine/scalar_equality.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/json_writer.h"
#include "tests/engine/diff_fixtures.h"

namespace zavrin::test {
namespace {

// The escapes in the rows are C++ ones, so the parser receives the characters themselves. An e
// with an acute accent and an e followed by a combining accent therefore stay different strings:
// canonically equivalent Unicode text is not treated as equal.
struct EqualityCase {
  const char* a;  // JSON text
  const char* b;
  bool equal;
};

// Numbers compare by exact value, never through a double; booleans count as
// 0 and 1; strings, null and numbers never meet.
const EqualityCase kEqualityCases[] = {
    {"1", "1.0", true},
    {"-3", "-3.0", true},
    {"1", "1.5", false},
    {"9007199254740993", "9007199254740992.0", false},
    {"9007199254740992", "9007199254740992.0", true},
    {"1000000000000000000000000000000", "1e30", false},
    {"1000000000000000019884624838656", "1e30", true},
    {"-1000000000000000019884624838656", "-1e30", true},
    {"1000000000000000019884624838656", "-1e30", false},
    {"1000000000000000019884624838657", "1e30", false},
    {"9223372036854775807", "9223372036854775808.0", false},
    {"9223372036854775808", "9223372036854775808.0", true},
    {"-9223372036854775808", "-9223372036854775808.0", true},
    {"-9223372036854775809", "-9223372036854775808.0", false},
    {"18446744073709551616", "1.8446744073709552e19", true},
    {"18446744073709551616", "18446744073709551616", true},
    {"18446744073709551616", "18446744073709551617", false},
    {"true", "1", true},
    {"true", "1.0", true},
    {"true", "2", false},
    {"false", "0", true},
    {"false", "0.0", true},
    {"false", "-0.0", true},
    {"true", "true", true},
    {"true", "false", false},
    {"true", "\"True\"", false},
    {"0.0", "-0.0", true},
    {"0", "-0.0", true},
    {"\"1\"", "1", false},
    {"null", "false", false},
    {"null", "0", false},
    {"null", "\"\"", false},
    {"null", "null", true},
    {"\"\"", "\"\"", true},
    {"\"\u00e9\"", "\"e\u0301\"", false},
    {"NaN", "NaN", true},
    {"NaN", "1", false},
    {"NaN", "Infinity", false},
    {"Infinity", "Infinity", true},
    {"Infinity", "1e400", true},
    {"Infinity", "-Infinity", false},
    {"-Infinity", "-1e400", true},
    {"0.1", "0.1000000000000000055511151231257827", true},
};

TEST(ScalarsEqualTest, FollowsTheComparisonTable) {
  // The largest double written out exactly, and the same digits off by a
  // few units in the last place.
  const std::string max_double =
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171"
      "54045895"
      "351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394"
      "23045832"
      "36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
  EXPECT_TRUE(scalars_equal(json(max_double), json("1.7976931348623157e308")));
  // The last digit goes from 8 to 1, which makes the integer 7 smaller. Neighbouring doubles of
  // this size lie vastly further apart, so a comparison that converted the integer to a double
  // would wrongly find the two equal.
  EXPECT_FALSE(
      scalars_equal(json(max_double.substr(0, max_double.size() - 1) + "1"), json("1.7976931348623157e308")));
  // An integer of 401 digits is still a finite number, though converting it to a double would
  // overflow to infinity. The table has 1e400 equal to Infinity because that text is read as a
  // double and has already overflowed.
  EXPECT_FALSE(scalars_equal(json("1" + std::string(400, '0')), json("Infinity")));

  // Equality must not depend on the order of the operands, since integer against double and double
  // against integer may take different branches. The strings in the table hold nothing that
  // normalising would change, so the normalising comparisons must give the same answers.
  for (const EqualityCase& c : kEqualityCases) {
    Value a = json(c.a);
    Value b = json(c.b);
    EXPECT_EQ(scalars_equal(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(scalars_equal(b, a), c.equal) << c.b << " vs " << c.a;
    EXPECT_EQ(equal_after_normalising(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equal_after_normalising_fast(a, b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(equal_after_normalising_fast(b, a), c.equal) << c.b << " vs " << c.a;
  }
}

struct NormaliseCase {
  const char* input;  // UTF-8
  const char* expected;
};

// No-break spaces become plain spaces one for one, so two in a row stay two. A carriage return
// goes only when a line feed follows it directly, and the result is not scanned again: in
// "a\r\r\nb" the second return goes and the first stays, now next to the line feed.
const NormaliseCase kNormaliseCases[] = {
    {"\u00a0a\u00a0b\u00a0", "a b"},
    {"a\u00a0\u00a0b", "a  b"},
    {"a\r\nb\r\n", "a\nb"},
    {"a\r\r\nb", "a\r\nb"},
    {"a\rb", "a\rb"},
    {" \t\n x y \u3000", "x y"},
    {"\u2028x\u205f\u0085", "x"},
    {"\u001cx\u001f", "x"},
    {"\u200bx", "\u200bx"},  // a zero-width space is not white space
    {"\u00a0", ""},
    {" \U0001F600", "\U0001F600"},
    {"x\U0001F600\u3000", "x\U0001F600"},
    {"\u3000\u00e9", "\u00e9"},
    {"", ""},
    {"\ud55c\uae00 \u00a0", "\ud55c\uae00"},
};

TEST(NormalizeForCompareTest, RewritesNoBreakSpacesAndCrLfThenTrims) {
  for (const NormaliseCase& c : kNormaliseCases) {
    Value normalised = normalize_for_compare(Value::string(c.input));
    ASSERT_TRUE(normalised.is_string());
    EXPECT_EQ(normalised.as_string(), c.expected) << c.input;
    // The function that works on bare text must agree with the one that takes a Value.
    EXPECT_EQ(normalized_text(c.input), c.expected) << c.input;
  }
}

// Only a string at the top level is rewritten. The strings inside the array and the object keep
// their outer spaces, and the long integer keeps all its digits.
TEST(NormalizeForCompareTest, OtherValuesComeBackAsTheyAre) {
  for (const char* text :
       {"12345678901234567890123", "-0.0", "NaN", "true", "null", "[\" a \"]", "{\"k\": \" v \"}"}) {
    Value value = json(text);
    EXPECT_TRUE(normalize_for_compare(value).identical(value)) << text;
  }
}

// No expected answers are written down; normalising both sides and then comparing is the
// reference. The texts fall into five groups, such as the first four, which all become "a b", so
// the pairs cover both equal and unequal results, in both orders and with each text against
// itself.
TEST(EqualAfterNormalisingTest, AgreesWithNormalisingFirst) {
  const char* texts[] = {"a b",  "a\u00a0b", " a b",   "a b\r\n", "a\r\nb", "a\nb",
                         "a\rb", "",         "\u3000", "x",       "\u00a0x"};
  for (const char* x : texts) {
    for (const char* y : texts) {
      Value a = Value::string(x);
      Value b = Value::string(y);
      EXPECT_EQ(equal_after_normalising(a, b),
                scalars_equal(normalize_for_compare(a), normalize_for_compare(b)))
          << '"' << x << "\" vs \"" << y << '"';
      EXPECT_EQ(equal_after_normalising_fast(a, b), equal_after_normalising(a, b))
          << '"' << x << "\" vs \"" << y << '"';
    }
  }
}

TEST(EqualAfterNormalisingTest, StringsNeverEqualOtherKinds) {
  // Trimming leaves "1", which is still a string and not the number.
  EXPECT_FALSE(equal_after_normalising(Value::string(" 1 "), Value::integer(1)));
  EXPECT_FALSE(equal_after_normalising(Value::string(""), Value::null()));
  EXPECT_FALSE(equal_after_normalising(Value::string("True"), Value::boolean(true)));
}

}  // namespace
}  // namespace zavrin::test
