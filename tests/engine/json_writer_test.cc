/*
 * Compares the text that file_text, pretty_text and format_real produce with exact literals. The
 * values are built in memory, so none of the program's readers takes part and a mismatch points at
 * the writing side. The layout tests fix indentation, line breaks and member order, the string
 * tests fix which bytes are escaped, and the number tests fix integer digits and the form of
 * reals. The table kReals serves two tests, one comparing the text and one parsing it back with
 * strtod. Last comes a thousand-level document, written on a worker thread and compared
 * afterwards.
 */
#include "engine/json_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/value.h"
#include "tests/engine/nested_document.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

Value object_of(std::initializer_list<const char*> keys, Value (*make)(const char*)) {
  Object members;
  for (const char* key : keys) members.set(key, make(key));
  return Value::object(std::move(members));
}

Value str(const char* text) { return Value::string(text); }

Value array_of(Value a, Value b) {
  Array items;
  items.push_back(std::move(a));
  items.push_back(std::move(b));
  return Value::array(std::move(items));
}

// {"a": [], "b": {}, "c": [1, {"d": "e"}]}
Value layout_example() {
  Object inner;
  inner.set("d", Value::string("e"));
  Object top;
  top.set("a", Value::array());
  top.set("b", Value::object());
  top.set("c", array_of(Value::integer(1), Value::object(std::move(inner))));
  return Value::object(std::move(top));
}

// Indentation is four spaces a level, so the member d, three levels down, gets twelve. Nothing
// follows the last brace.
TEST(WriteLayout, FileTextOfTheLayoutExampleUsesCrLfAndNoFinalBreak) {
  EXPECT_EQ(file_text(layout_example()),
            "{\r\n"
            "    \"a\": [],\r\n"
            "    \"b\": {},\r\n"
            "    \"c\": [\r\n"
            "        1,\r\n"
            "        {\r\n"
            "            \"d\": \"e\"\r\n"
            "        }\r\n"
            "    ]\r\n"
            "}");
}

TEST(WriteLayout, PrettyTextUsesLf) {
  EXPECT_EQ(
      pretty_text(layout_example()),
      "{\n    \"a\": [],\n    \"b\": {},\n    \"c\": [\n        1,\n        {\n            \"d\": \"e\"\n"
      "        }\n    ]\n}");
}

// The keys tell sorting apart from insertion order: by bytes they would come out as 10, 9, Alpha,
// beta, zeta, and by number 9 would precede 10.
TEST(WriteLayout, MembersKeepMapOrderUnsorted) {
  Value value = object_of({"zeta", "Alpha", "10", "9", "beta"}, str);
  EXPECT_EQ(pretty_text(value),
            "{\n    \"zeta\": \"zeta\",\n    \"Alpha\": \"Alpha\",\n    \"10\": \"10\",\n    \"9\": \"9\",\n"
            "    \"beta\": \"beta\"\n}");
}

TEST(WriteLayout, TopLevelScalarsAndEmptiesStandAlone) {
  EXPECT_EQ(file_text(Value::null()), "null");
  EXPECT_EQ(file_text(Value::boolean(true)), "true");
  EXPECT_EQ(file_text(Value::boolean(false)), "false");
  EXPECT_EQ(file_text(Value::array()), "[]");
  EXPECT_EQ(file_text(Value::object()), "{}");
  EXPECT_EQ(file_text(Value::string("")), "\"\"");
}

TEST(WriteLayout, NestedEmptiesStayOnTheirLine) {
  Array inner;
  inner.push_back(Value::array());
  inner.push_back(Value::object());
  Array outer;
  outer.push_back(Value::array(std::move(inner)));
  outer.push_back(Value::array());
  EXPECT_EQ(pretty_text(Value::array(std::move(outer))),
            "[\n    [\n        [],\n        {}\n    ],\n    []\n]");
}

struct StringCase {
  const char* name;
  std::string text;
  std::string written;
};

TEST(WriteStrings, EscapesAndBytesKeptAsTheyAre) {
  // The explicit length 4 is needed because construction from a plain literal would stop at the
  // leading NUL. The DEL case is split before b, a hex digit that the escape would otherwise
  // swallow.
  const StringCase cases[] = {
      {"two-character escapes", "\" \\ \n \r \t \b \f", R"("\" \\ \n \r \t \b \f")"},
      {"other control characters as lowercase \\u00xx", std::string("\x00\x01\x1b\x1f", 4),
       R"("\u0000\u0001\u001b\u001f")"},
      {"DEL as itself",
       "a\x7f"
       "b",
       "\"a\x7f"
       "b\""},
      {"slash not escaped", "a/b</c", "\"a/b</c\""},
      {"non-ASCII as itself", "한글 café \xE2\x80\xA8 😀", "\"한글 café \xE2\x80\xA8 😀\""},
      // U+D7A3 shares its lead byte ED with the surrogates.
      {"Hangul starting with ED", "힣\xED\x9F\xBF", "\"힣\xED\x9F\xBF\""},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(file_text(Value::string(c.text)), c.written) << c.name;
  }
}

// A \u escape in a source file can leave a lone surrogate in a string; it has
// no UTF-8 form, and failing the write would block every later save.
TEST(WriteStrings, UnpairedSurrogateIsEscapedInsteadOfFailingTheWrite) {
  // The escape shows the decoded code point: ED B2 9A carries the bits 1101 110010 011010, which
  // is DC9A. Hangul such as 힣 (ED 9E A3) has the same lead byte, so the second byte decides: A0
  // and above means a surrogate.
  const StringCase cases[] = {
      {"lone high surrogate", "a\xED\xA0\x80z", R"("a\ud800z")"},
      {"lone low surrogate", "\xED\xBF\xBF", R"("\udfff")"},
      {"at the very end after Hangul", "힣\xED\xB2\x9A", R"("힣\udc9a")"},
      {"amid other escapes", "\"\xED\xAF\xBF\n", R"("\"\udbff\n")"},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(file_text(Value::string(c.text)), c.written) << c.name;
  }
}

// A path's byte in another encoding (a folder named on the command line)
// has no character to stand for; written raw it would make the document
// invalid UTF-8, so it goes out as the code point it reads back as.
TEST(WriteStrings, BytesThatStartNoCharacterAreEscapedAsLowSurrogates) {
  // Each such byte becomes DC00 plus its value: FF gives dcff, 80 gives dc80. A cut-off or
  // overlong sequence is escaped byte by byte, so EA B2 gives two escapes. In the last case ED A0
  // 80 is a whole surrogate and gives one escape, not three.
  const StringCase cases[] = {
      {"a lone FF in a path", "m\xFF.json", R"("m\udcff.json")"},
      {"a continuation byte without a lead",
       "a\x80"
       "b",
       R"("a\udc80b")"},
      {"a cut-off Hangul syllable at the end", "검\xEA\xB2", R"("검\udcea\udcb2")"},
      {"an overlong slash", "\xC0\xAF", R"("\udcc0\udcaf")"},
      // Decoding starts again at the next byte: D1 B1 happens to be U+0471.
      {"code page 949 Hangul", "\xC7\xD1\xB1\xDB", "\"\\udcc7\xD1\xB1\\udcdb\""},
      {"beside a lone surrogate", "\xFF\xED\xA0\x80", R"("\udcff\ud800")"},
  };
  for (const StringCase& c : cases) {
    EXPECT_EQ(file_text(Value::string(c.text)), c.written) << c.name;
  }
}

TEST(WriteStrings, KeysAreEscapedLikeStrings) {
  Object members;
  members.set("a\"b\xED\xB0\x80\x01", Value::null());
  EXPECT_EQ(pretty_text(Value::object(std::move(members))), "{\n    \"a\\\"b\\udc00\\u0001\": null\n}");
}

// Integers have no negative zero and keep no leading zeros. The cases 9223372036854775807 and
// 9223372036854775808 stand on both sides of the signed 64-bit limit.
TEST(WriteNumbers, IntegersAreExact) {
  const struct {
    const char* digits;
    const char* written;
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-17", "-17"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"},
      {"12345678901234567890", "12345678901234567890"},
      {"-000123456789012345678901234567890", "-123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_text(Value::integer_from_digits(c.digits)), c.written) << c.digits;
  }
  // The lowest int64 has no positive counterpart in its type, so a writer that negated it to print
  // the digits would overflow.
  EXPECT_EQ(file_text(Value::integer(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
}

struct RealCase {
  double value;
  const char* written;
};

// Several cases sit at the two limits of positional form: 0.0001 is in and 9.999999999999999e-05
// is out; 9999999999999998.0, the last double below 1e16, is in and 1e16 is out. The 2.2e-308 pair
// are the smallest normal double and the largest subnormal one.
const RealCase kReals[] = {
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {1.0, "1.0"},
    {100.0, "100.0"},
    {123.5, "123.5"},
    {1.1, "1.1"},
    {0.1, "0.1"},
    {0.30000000000000004, "0.30000000000000004"},
    {1.0 / 3.0, "0.3333333333333333"},
    {-2.5, "-2.5"},
    {123456789012345.6, "123456789012345.6"},
    {1e15, "1000000000000000.0"},
    {9007199254740992.0, "9007199254740992.0"},
    {9999999999999998.0, "9999999999999998.0"},
    {1e16, "1e+16"},
    {-1e16, "-1e+16"},
    {12345678901234567890.0, "1.2345678901234567e+19"},
    {1e21, "1e+21"},
    {1e23, "1e+23"},
    {1e100, "1e+100"},
    {1e-4, "0.0001"},
    {-1e-4, "-0.0001"},
    {0.00012345, "0.00012345"},
    {9.999999999999999e-05, "9.999999999999999e-05"},
    {1e-05, "1e-05"},
    {-1.5e-05, "-1.5e-05"},
    {-1.23456e-08, "-1.23456e-08"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {2.225073858507201e-308, "2.225073858507201e-308"},
    {5e-324, "5e-324"},
    {-5e-324, "-5e-324"},
    {DBL_MAX, "1.7976931348623157e+308"},
    {-DBL_MAX, "-1.7976931348623157e+308"},
};

TEST(WriteNumbers, RealsTakeShortestDigitsPositionalOrExponent) {
  for (const RealCase& c : kReals) {
    EXPECT_EQ(format_real(c.value), c.written) << c.written;
    EXPECT_EQ(file_text(Value::real(c.value)), c.written) << c.written;
  }
}

TEST(WriteNumbers, EveryWrittenRealReadsBackToTheSameBits) {
  for (const RealCase& c : kReals) {
    const std::string text = format_real(c.value);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << text;
    // Compared as bytes because == would let -0.0 pass for 0.0.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text;
  }
  // A spread of awkward doubles around every power of ten the rule meets.
  for (int exponent = -330; exponent <= 310; ++exponent) {
    for (double scale : {1.0, 9.999999999999999, 4.9406564584124654, 1.7976931348623157}) {
      // Very low exponents underflow to zero or subnormals and are still tested; at the top,
      // products beyond the double range become infinite and are skipped.
      const double value = scale * std::pow(10.0, exponent);
      if (!std::isfinite(value)) continue;
      // The neighbours on either side test the limits to the last bit: around 1e16 they are
      // 9999999999999998, which is positional, and 10000000000000002, which takes an exponent.
      for (double x : {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL)}) {
        if (!std::isfinite(x)) continue;
        const std::string text = format_real(x);
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &x, sizeof back), 0) << text;
        const bool positional = text.find('e') == std::string::npos;
        const double magnitude = std::fabs(x);
        // Zero is named apart because it is below 1e-4 and still positional.
        ASSERT_EQ(positional, magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) << text;
        if (positional) {
          // Without the point the text would read back as an integer.
          ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
      }
    }
  }
}

TEST(WriteNumbers, NonFiniteRealsAreWords) {
  EXPECT_EQ(format_real(std::numeric_limits<double>::quiet_NaN()), "NaN");
  // The sign of a NaN is dropped, while that of an infinity is kept.
  EXPECT_EQ(format_real(-std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(format_real(HUGE_VAL), "Infinity");
  EXPECT_EQ(format_real(-HUGE_VAL), "-Infinity");
  Array items;
  items.push_back(Value::real(std::numeric_limits<double>::quiet_NaN()));
  items.push_back(Value::real(-HUGE_VAL));
  EXPECT_EQ(pretty_text(Value::array(std::move(items))), "[\n    NaN,\n    -Infinity\n]");
}

TEST(WriteDeep, ThousandLevelsOnAWorkerThread) {
  constexpr int kDepth = 1000;
  std::string expected;
  // Odd levels are arrays and even levels objects, each bracket indented by four spaces for every
  // level above it. The loop applies the layout rules by hand, and level 1 gets no line break
  // before it.
  for (int level = 1; level <= kDepth; ++level) {
    if (level > 1) expected.append("\r\n").append(static_cast<std::size_t>(level - 1) * 4, ' ');
    if (level > 1 && (level - 1) % 2 == 0) expected.append("\"k\": ");  // parent is an object
    expected.push_back(level % 2 == 0 ? '{' : '[');
  }
  // Level 1000 is even, so the innermost value is a member of an object, after 4000 spaces.
  expected.append("\r\n")
      .append(static_cast<std::size_t>(kDepth) * 4, ' ')
      .append(kDepth % 2 == 0 ? "\"k\": 1" : "1");
  for (int level = kDepth; level >= 1; --level) {
    expected.append("\r\n").append(static_cast<std::size_t>(level - 1) * 4, ' ');
    expected.push_back(level % 2 == 0 ? '}' : ']');
  }
  std::string written;
  // The deep value is created, written and destroyed within the worker; only the string comes out.
  on_worker_thread([&] {
    Value value = nested(kDepth, Value::integer(1));
    written = file_text(value);
  });
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace zavrin::test
