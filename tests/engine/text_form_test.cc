/*
 * Checks the two spellings of a value, plain_text and quoted_text, against tables of expected
 * output. Each row carries a function that builds its value, and the tests compare both spellings
 * of what it returns. Scalars read alike in both. A string on its own comes out as it is from
 * plain_text and with quotes and escapes from quoted_text, while inside a container it is quoted
 * in both. The last test prints a deep nest of arrays on a worker thread.
 */
#include "engine/text_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/value.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

struct TextCase {
  const char* name;
  Value (*make)();
  // Null stands for the value's own string, needed where the text holds a zero byte that would cut
  // a C string short. Only the string test reads null that way; rows of the other tables need a
  // text.
  const char* plain;
  const char* quoted;
};

// The text ends at its first zero byte, so a string that holds one has to be built from a
// std::string with a length.
Value string_value(const char* text) { return Value::string(text); }

// 1e15 and 1e16 lie on either side of the change from positional to exponent form. A real with no
// fraction keeps ".0", so 7.0 cannot be read as the integer 7.
const TextCase kScalars[] = {
    {"integer", [] { return Value::integer(42); }, "42", "42"},
    {"negative integer", [] { return Value::integer(-7); }, "-7", "-7"},
    {"long integer", [] { return Value::integer_from_digits("-123456789012345678901234"); },
     "-123456789012345678901234", "-123456789012345678901234"},
    {"integral real keeps its point", [] { return Value::real(7.0); }, "7.0", "7.0"},
    {"minus zero", [] { return Value::real(-0.0); }, "-0.0", "-0.0"},
    {"large real", [] { return Value::real(1e16); }, "1e+16", "1e+16"},
    {"small real", [] { return Value::real(1.5e-05); }, "1.5e-05", "1.5e-05"},
    {"positional real", [] { return Value::real(1e15); }, "1000000000000000.0", "1000000000000000.0"},
    {"nan", [] { return Value::real(std::numeric_limits<double>::quiet_NaN()); }, "nan", "nan"},
    {"infinity", [] { return Value::real(HUGE_VAL); }, "inf", "inf"},
    {"minus infinity", [] { return Value::real(-HUGE_VAL); }, "-inf", "-inf"},
    {"true", [] { return Value::boolean(true); }, "True", "True"},
    {"false", [] { return Value::boolean(false); }, "False", "False"},
    {"null", [] { return Value::null(); }, "None", "None"},
};

const TextCase kStrings[] = {
    {"plain word", [] { return string_value("abc"); }, "abc", "'abc'"},
    {"empty", [] { return string_value(""); }, "", "''"},
    {"single quote picks double quotes", [] { return string_value("it's"); }, "it's", "\"it's\""},
    {"both quotes keep single quotes", [] { return string_value("it's \"x\""); }, "it's \"x\"",
     R"('it\'s "x"')"},
    {"double quote alone", [] { return string_value("say \"hi\""); }, "say \"hi\"", "'say \"hi\"'"},
    {"backslash doubled", [] { return string_value("a\\b"); }, "a\\b", R"('a\\b')"},
    {"line breaks and tab", [] { return string_value("a\nb\rc\td"); }, "a\nb\rc\td", R"('a\nb\rc\td')"},
    {"control and DEL as \\x", [] { return string_value("\x01\x1f\x7f\b\f"); }, "\x01\x1f\x7f\b\f",
     R"('\x01\x1f\x7f\x08\x0c')"},
    {"NUL", [] { return Value::string(std::string("a\0b", 3)); }, nullptr, R"('a\x00b')"},
    {"ASCII space stays", [] { return string_value("a b"); }, "a b", "'a b'"},
    {"no-break space", [] { return string_value("a\u00a0b"); }, "a\u00a0b", R"('a\xa0b')"},
    {"C1 control", [] { return string_value("\u0085"); }, "\u0085", R"('\x85')"},
    {"soft hyphen is a format character", [] { return string_value("\u00ad"); }, "\u00ad", R"('\xad')"},
    {"zero-width space", [] { return string_value("\u200b"); }, "\u200b", R"('\u200b')"},
    {"byte-order mark", [] { return string_value("\ufeff"); }, "\ufeff", R"('\ufeff')"},
    {"line and paragraph separators", [] { return string_value("\u2028\u2029"); }, "\u2028\u2029",
     R"('\u2028\u2029')"},
    {"ideographic space", [] { return string_value("\u3000"); }, "\u3000", R"('\u3000')"},
    {"private use", [] { return string_value("\ue000"); }, "\ue000", R"('\ue000')"},
    {"private use above FFFF", [] { return string_value("\U000f0000"); }, "\U000f0000", R"('\U000f0000')"},
    {"unassigned above FFFF", [] { return string_value("\U00050000"); }, "\U00050000", R"('\U00050000')"},
    {"format character above FFFF", [] { return string_value("\U000e0001"); }, "\U000e0001",
     R"('\U000e0001')"},
    {"unpaired surrogate", [] { return string_value("x\xED\xA0\x80"); }, "x\xED\xA0\x80", R"('x\ud800')"},
    {"Korean stays", [] { return string_value("안녕 힣"); }, "안녕 힣", "'안녕 힣'"},
    {"emoji stays", [] { return string_value("😀"); }, "😀", "'😀'"},
    {"accents and CJK stay", [] { return string_value("café 漢字"); }, "café 漢字", "'café 漢字'"},
};

TEST(TextForm, Scalars) {
  for (const TextCase& c : kScalars) {
    EXPECT_EQ(plain_text(c.make()), c.plain) << c.name;
    EXPECT_EQ(quoted_text(c.make()), c.quoted) << c.name;
  }
}

TEST(TextForm, StringsPlainAsThemselvesQuotedEscaped) {
  for (const TextCase& c : kStrings) {
    // Kept for the whole pass, because a null plain takes the expected text from this same value.
    const Value value = c.make();
    EXPECT_EQ(plain_text(value), c.plain ? std::string(c.plain) : value.as_string()) << c.name;
    EXPECT_EQ(quoted_text(value), c.quoted) << c.name;
  }
}

Value object_ab() {
  Array list;
  list.push_back(Value::boolean(true));
  list.push_back(Value::null());
  Object members;
  members.set("a", Value::integer(1));
  members.set("b", Value::array(std::move(list)));
  return Value::object(std::move(members));
}

const TextCase kContainers[] = {
    {"empty array", [] { return Value::array(); }, "[]", "[]"},
    {"empty object", [] { return Value::object(); }, "{}", "{}"},
    {"object with nested array", object_ab, "{'a': 1, 'b': [True, None]}", "{'a': 1, 'b': [True, None]}"},
    {"strings inside are quoted",
     [] {
       // The quote is chosen string by string: it's gets double quotes, its neighbour single ones.
       Array items;
       items.push_back(Value::string("it's"));
       items.push_back(Value::string("x\n"));
       items.push_back(Value::real(std::numeric_limits<double>::quiet_NaN()));
       items.push_back(Value::real(2.0));
       items.push_back(Value::array());
       return Value::array(std::move(items));
     },
     R"(["it's", 'x\n', nan, 2.0, []])", R"(["it's", 'x\n', nan, 2.0, []])"},
    {"keys are quoted and keep map order",
     [] {
       Object members;
       // Set before "a", so output sorted by key would fail the comparison.
       members.set("z'", Value::object());
       members.set("a", Value::string("\u200b"));
       return Value::object(std::move(members));
     },
     R"({"z'": {}, 'a': '\u200b'})", R"({"z'": {}, 'a': '\u200b'})"},
};

TEST(TextForm, ContainersUseQuotedParts) {
  for (const TextCase& c : kContainers) {
    EXPECT_EQ(plain_text(c.make()), c.plain) << c.name;
    EXPECT_EQ(quoted_text(c.make()), c.quoted) << c.name;
  }
}

TEST(TextForm, ThousandLevelsOnAWorkerThread) {
  constexpr int kDepth = 1000;
  std::string text;
  on_worker_thread([&] {
    Value value = Value::string("x");
    // One pass gives ['x'], two give [['x']]; the moved-from value is assigned again before the
    // next pass uses it.
    for (int level = 0; level < kDepth; ++level) {
      Array items;
      items.push_back(std::move(value));
      value = Value::array(std::move(items));
    }
    // Printed here so that the nesting is handled on the worker's stack; value is also destroyed
    // there when the lambda ends.
    text = plain_text(value);
  });
  // 1000 brackets, x with its two quotes, 1000 brackets: 2003 characters. The inner string is
  // quoted although plain_text was called.
  EXPECT_EQ(text, std::string(kDepth, '[') + "'x'" + std::string(kDepth, ']'));
}

}  // namespace
}  // namespace zavrin::test
