/*
 * Checks that JSON text becomes the right value, and that bad text is refused at the right line
 * and column. Tables of cases go through parse_json, mostly in both modes, and describe() flattens
 * the result to text so that kind, sign, digits, member order and code points are compared in one
 * step. Failures are checked through the fields of the returned error and its English and Korean
 * texts. Further tests feed file bytes to read_strict_bytes, push nesting to kMaxNesting and
 * beyond, and compare objects with repeated keys against ones built by set(). The tests share
 * helpers but no mutable state, so their order does not matter.
 */
#include "engine/json_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/json_writer.h"
#include "engine/utf8.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

// A compact, exact description of a value, so tables can state what a text
// must read as: integers as digits, reals as "r:" plus the shortest round
// trip digits, strings in quotes with every code point outside printable
// ASCII as \u{hex}, containers in brackets.
std::string describe(const Value& value) {
  // Without a default label a compiler can warn when a new Kind is left out here; such a value
  // would fall through to the "?" at the end.
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return value.as_bool() ? "true" : "false";
    case Kind::Integer:
      // The "big:" mark makes the tables check the storage form as well as the digits:
      // 9223372036854775807 still counts as small, while 9223372036854775808, one more, must not.
      return (value.is_small_integer() ? "" : "big:") + value.integer_digits();
    // to_chars without a precision gives the shortest digits that read back to the same double, so
    // 1.10 becomes r:1.1 and 1.0 becomes r:1. That form fits easily in 64 bytes, which is why the
    // error code is dropped. NaN turns into text too, so it can be compared for equality, which
    // the double itself would fail.
    case Kind::Real: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.as_real());
      (void)ec;
      return "r:" + std::string(buffer, end);
    }
    case Kind::String: {
      std::string out = "\"";
      const std::string_view text = value.as_string();
      // The loop header has no step: decode() has to move pos past the code point it returns, or
      // the loop would not end.
      for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = utf8::decode(text, pos);
        if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\') {
          out.push_back(static_cast<char>(cp));
        } else {
          // A 32-bit code point needs at most eight hex digits, so to_chars cannot run out of room
          // here.
          char hex[16];
          auto [end, ec] = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(cp), 16);
          (void)ec;
          out += "\\u{" + std::string(hex, end) + "}";
        }
      }
      return out + "\"";
    }
    case Kind::Array: {
      std::string out = "[";
      // A size above 1 means that something already follows the opening bracket, so the first item
      // gets no comma. The call recurses once per level of nesting.
      for (const Value& item : value.as_array()) out += (out.size() > 1 ? "," : "") + describe(item);
      return out + "]";
    }
    case Kind::Object: {
      std::string out = "{";
      // Members are written in stored order and not sorted, so a reader that reordered them would
      // fail the comparison. Keys go through the string case to get the same escapes as values.
      for (const auto& [key, member] : value.as_object()) {
        out += (out.size() > 1 ? "," : "") + describe(Value::string(key)) + ":" + describe(member);
      }
      return out + "}";
    }
  }
  return "?";
}

constexpr ReadMode kBothModes[] = {ReadMode::Lenient, ReadMode::Strict};

const char* mode_name(ReadMode mode) { return mode == ReadMode::Strict ? "strict" : "lenient"; }

// Both texts are C strings and end at the first zero byte, so a case that needs U+0000 has to
// write it as a JSON escape, as the last entry of the table below does.
struct ValueCase {
  const char* text;
  const char* expected;
};

TEST(JsonReaderTest, ReadsTheValueModelInBothModes) {
  const ValueCase cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"false", "false"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"[1, [2, {}], {\"a\": []}]", "[1,[2,{}],{\"a\":[]}]"},
      // A repeated key takes the later value and keeps the first position.
      {R"({"k": 1, "k": 2, "m": 3})", R"({"k":2,"m":3})"},
      {R"({"b": 1, "a": 2})", R"({"b":1,"a":2})"},
      // Numbers without fraction or exponent are exact integers of any size.
      {"-0", "0"},
      {"0", "0"},
      {"999999999999999999", "999999999999999999"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "big:9223372036854775808"},
      {"12345678901234567890", "big:12345678901234567890"},
      {"-123456789012345678901234567890", "big:-123456789012345678901234567890"},
      // Fraction or exponent: a double.
      {"1.0", "r:1"},
      {"-0.0", "r:-0"},
      {"1.10", "r:1.1"},
      {"1E2", "r:100"},
      {"1e+2", "r:100"},
      {"25e-1", "r:2.5"},
      {"9007199254740993.0", "r:9007199254740992"},
      {"1e400", "r:inf"},
      {"-1e400", "r:-inf"},
      {"1e-400", "r:0"},
      {"-1e-400", "r:-0"},
      {"4.9e-324", "r:5e-324"},
      {"1e-310", "r:1e-310"},
      {"1.7976931348623157e308", "r:1.7976931348623157e+308"},
      {"1.7976931348623159e308", "r:inf"},
      {"123456789012345678901234567890e300", "r:inf"},
      {"0.000000000000000000000000000001e-300", "r:0"},
      {"0.0e99999999999999999999", "r:0"},
      {"NaN", "r:nan"},
      {"Infinity", "r:inf"},
      {"-Infinity", "r:-inf"},
      {"[NaN, -Infinity]", "[r:nan,r:-inf]"},
      // Strings: escapes decoded, surrogate pairs joined, lone surrogates kept.
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\u{22}b\u{5c}c/d\u{8}\u{c}\u{a}\u{d}\u{9}")"},
      {R"("\u0041\u00e9\uAC00")", R"("A\u{e9}\u{ac00}")"},
      {R"("\ud83d\ude00")", R"("\u{1f600}")"},
      {R"("\uD834\uDD1E")", R"("\u{1d11e}")"},
      {R"("\ud800")", R"("\u{d800}")"},
      {R"("\udc00\ud800")", R"("\u{dc00}\u{d800}")"},
      {R"("\ud800\u0041")", R"("\u{d800}A")"},
      {R"("\ud800\ud800\udc00")", R"("\u{d800}\u{10000}")"},
      {R"("\ud800x")", R"("\u{d800}x")"},
      {"\"\xED\x95\x9C\xEA\xB8\x80\"", R"("\u{d55c}\u{ae00}")"},
      {R"({"\u0000": 1})", R"({"\u{0}":1})"},
  };
  for (ReadMode mode : kBothModes) {
    for (const ValueCase& c : cases) {
      ReadResult result = parse_json(c.text, mode);
      // A failed read leaves no value to describe, so ASSERT ends the whole test there; a wrong
      // value below is only recorded and the table goes on.
      ASSERT_TRUE(result.ok()) << mode_name(mode) << ": " << c.text << ": " << result.error.text();
      EXPECT_EQ(describe(result.value), c.expected) << mode_name(mode) << ": " << c.text;
    }
  }
}

// U+DBFF in the three-byte pattern is ED AF BF. The bytes are compared directly because describe()
// would show only the decoded code point. Such bytes are accepted only by way of an escape: a
// surrogate encoded raw in the input is invalid UTF-8, as a later test checks.
TEST(JsonReaderTest, LoneSurrogateIsHeldAsItsThreeByteForm) {
  ReadResult result = parse_json(R"("\udbff")", ReadMode::Strict);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value.as_string(), "\xED\xAF\xBF");
}

TEST(JsonReaderTest, RawControlCharactersInStringsOnlyInLenientMode) {
  // The text with a zero byte passes its length, 5 for quote, a, zero, b, quote, because a plain C
  // string would be cut at the zero. The last entry puts the control character in a key, so keys
  // follow the same rule as values.
  const std::string texts[] = {
      "\"a\tb\"", "\"a\nb\"", std::string("\"a\0b\"", 5), "\"\x1f\"", "{\"k\x01\": 1}",
  };
  for (const std::string& text : texts) {
    ReadResult lenient = parse_json(text, ReadMode::Lenient);
    EXPECT_TRUE(lenient.ok()) << text << ": " << lenient.error.text();
    ReadResult strict = parse_json(text, ReadMode::Strict);
    EXPECT_FALSE(strict.ok()) << text;
  }
  // Being accepted is not enough: the raw tab must also arrive in the value unchanged, neither
  // dropped nor replaced.
  ReadResult tab = parse_json("[\"x\ty\"]", ReadMode::Lenient);
  ASSERT_TRUE(tab.ok());
  EXPECT_EQ(tab.value.as_array()[0].as_string(), "x\ty");
  // DEL is not a control character in the JSON sense.
  EXPECT_TRUE(parse_json("\"\x7f\"", ReadMode::Strict).ok());
}

// Line and column count from 1. A text that ends too early is often reported one column past its
// last character, such as column 4 for three spaces.
struct ErrorCase {
  std::string text;
  std::size_t line;
  std::size_t column;
};

// Everything the two modes share: no extension beyond NaN and the
// infinities (and raw control characters, tested above).
TEST(JsonReaderTest, RejectsWhatJsonDoesNotAllowWithItsPosition) {
  // The position depends on what went wrong. A malformed word or a leading zero is reported at its
  // start (tru, 01), a missing digit where it should stand (column 3 for "1."), an unclosed string
  // at its opening quote and a bad escape at its backslash. 0x10 fails at column 2 because the 0
  // is already a complete value and the x is left over.
  const ErrorCase cases[] = {
      {"", 1, 1},
      {"   ", 1, 4},
      {"['a']", 1, 2},
      {"{a: 1}", 1, 2},
      {"{\"a\" 1}", 1, 6},
      {"{\"a\": 1,}", 1, 9},
      {"[1,]", 1, 4},
      {"[,]", 1, 2},
      {"[1 2]", 1, 4},
      {"[1,,2]", 1, 4},
      {"01", 1, 1},
      {"-01", 1, 1},
      {"+1", 1, 1},
      {"0x10", 1, 2},
      {".5", 1, 1},
      {"1.", 1, 3},
      {"1.e5", 1, 3},
      {"1e", 1, 3},
      {"1e+", 1, 4},
      {"-", 1, 1},
      {"- 1", 1, 1},
      {"tru", 1, 1},
      {"nul", 1, 1},
      {"True", 1, 1},
      {"nan", 1, 1},
      {"inf", 1, 1},
      {"-NaN", 1, 1},
      {"+Infinity", 1, 1},
      {"Infinit", 1, 1},
      {"[1] x", 1, 5},
      {"[1]]", 1, 4},
      {"{} {}", 1, 4},
      {"\"abc", 1, 1},
      {"[\"a\\x\"]", 1, 4},
      {"\"\\u12\"", 1, 2},
      {"\"\\u12G4\"", 1, 2},
      {"\"\\", 1, 1},
      {"[\"a\"", 1, 5},
      {"{\"a\":1", 1, 7},
      // Only space, tab, LF and CR separate tokens.
      {"\f1", 1, 1},
      {"[1,\v2]", 1, 4},
      {"\xC2\xA0"
       "1",
       1, 1},
      {"[1\xE3\x80\x80]", 1, 3},
      // Comments are for the load pipeline, not the parser.
      {"/* c */ 1", 1, 1},
      {"1 // c", 1, 3},
      // Lines are counted at LF (and at CR, as line ends unify to LF) and
      // columns in code points.
      {"[\n1,\n  x]", 3, 3},
      {"[\r\n1,\r\n  x]", 3, 3},
      {"[\r1,\r  x]", 3, 3},
      {"[\"\xED\x95\x9C\xEA\xB8\x80\", x]", 1, 8},
      {"{\"\xF0\x9F\x98\x80\": tru}", 1, 7},
  };
  for (ReadMode mode : kBothModes) {
    for (const ErrorCase& c : cases) {
      ReadResult result = parse_json(c.text, mode);
      EXPECT_FALSE(result.ok()) << mode_name(mode) << ": " << c.text;
      // The error fields mean nothing after a successful read, so the case is skipped once it is
      // recorded as a failure, and the rest of the table still runs.
      if (result.ok()) continue;
      // The wording is left open here; only kind and position are fixed for each case.
      EXPECT_FALSE(result.error.message.empty());
      EXPECT_EQ(result.error.kind, ReadErrorKind::Syntax) << mode_name(mode) << ": " << c.text;
      EXPECT_EQ(result.error.line, c.line)
          << mode_name(mode) << ": " << c.text << ": " << result.error.text();
      EXPECT_EQ(result.error.column, c.column)
          << mode_name(mode) << ": " << c.text << ": " << result.error.text();
    }
  }
}

// In the second line the two spaces, the quoted key, the colon and a space fill columns 1 to 7, so
// the bad word starts at column 8. The expected text is built from error.message, so this test
// does not depend on the wording.
TEST(JsonReaderTest, ErrorTextCarriesLineAndColumn) {
  ReadResult result = parse_json("{\n  \"a\": tru\n}", ReadMode::Strict);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.text(), result.error.message + " (line 2, column 8)");
}

TEST(JsonReaderTest, ErrorTextHasAPlaceOnlyWhereThereIsOne) {
  // The extra parentheses around ReadError{...} are needed: the preprocessor does not treat braces
  // as grouping and would split the macro arguments at the commas inside them.
  EXPECT_EQ((ReadError{ReadErrorKind::Syntax, "Expecting value", 3, 14, {}}.text()),
            "Expecting value (line 3, column 14)");
  EXPECT_EQ((ReadError{ReadErrorKind::NotFound, std::string(kFileNotFoundText), 0, 0, {}}.text()),
            "File not found");
}

struct KoreanTextCase {
  ReadError error;
  const char* text;
};

// The form the user reads: the kind in Korean, the place, the reader's own
// words kept; a file that could not be opened gives the system's reason.
TEST(JsonReaderTest, KoreanErrorTextNamesTheKindThePlaceAndTheReadersWords) {
  // These errors are built by hand, so only the formatting is tested and no file is touched. In
  // the last case the English prefix kCannotOpenPrefix is gone from the expected text and only the
  // reason stays in the parentheses, while the directory message is kept whole.
  const KoreanTextCase cases[] = {
      {{ReadErrorKind::Syntax, "Expecting value", 3, 14, {}},
       "JSON 형식이 아닙니다: 3번째 줄 14번째 열 (Expecting value)"},
      {{ReadErrorKind::InvalidUtf8, std::string(kInvalidUtf8Text), 1, 3, {}},
       "UTF-8 텍스트가 아닙니다: 1번째 줄 3번째 열 (Invalid UTF-8)"},
      {{ReadErrorKind::NotFound, std::string(kFileNotFoundText), 0, 0, {}},
       "파일이 없습니다 (File not found)"},
      {{ReadErrorKind::NotRegularFile, std::string(kDirectoryText), 0, 0, {}},
       "일반 파일이 아닙니다 (Cannot read file: it is a directory)"},
      {{ReadErrorKind::Unreadable, std::string(kCannotOpenPrefix) + "Permission denied", 0, 0,
        std::make_error_code(std::errc::permission_denied)},
       "파일을 읽을 수 없습니다: 권한이 없습니다 (Permission denied)"},
  };
  for (const KoreanTextCase& c : cases) EXPECT_EQ(c.error.korean_text(), c.text);
}

// The column is that of the tab itself, not of the string's opening quote at column 7: x is at 8
// and the tab at 9. A tab counts as one column.
TEST(JsonReaderTest, StrictControlCharacterErrorPointsAtTheCharacter) {
  ReadResult result = parse_json("{\"a\": \"x\ty\"}", ReadMode::Strict);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.line, 1u);
  EXPECT_EQ(result.error.column, 9u);
}

TEST(JsonReaderTest, InvalidUtf8IsAnErrorAtItsPosition) {
  // The position is that of the first byte of the bad sequence, with the valid text before it
  // counted in code points. In the last case the three-byte character takes column 2 alone, so the
  // stray byte after it is at column 3.
  const ErrorCase cases[] = {
      {"[\"a\xFF\"]", 1, 4},           // a byte that never occurs in UTF-8
      {"\"\xC0\xAF\"", 1, 2},          // overlong
      {"\"\xED\xA0\x80\"", 1, 2},      // a surrogate encoded in the file
      {"\"\xF4\x90\x80\x80\"", 1, 2},  // above U+10FFFF
      {"\n[\"\xEA\xB8\"]", 2, 3},      // truncated
      {"\"\xEA\xB8\x80\x80\"", 1, 3},  // stray continuation byte
  };
  // Lenient mode relaxes nothing about the encoding, so both modes must give the same message,
  // kind and place.
  for (ReadMode mode : kBothModes) {
    for (const ErrorCase& c : cases) {
      ReadResult result = parse_json(c.text, mode);
      ASSERT_FALSE(result.ok()) << c.text;
      EXPECT_EQ(result.error.message, "Invalid UTF-8") << result.error.text();
      EXPECT_EQ(result.error.kind, ReadErrorKind::InvalidUtf8) << result.error.text();
      EXPECT_EQ(result.error.line, c.line) << result.error.text();
      EXPECT_EQ(result.error.column, c.column) << result.error.text();
    }
  }
}

// ---- The strict pipeline on file bytes -------------------------------------

TEST(ReadStrictBytesTest, UnifiesLineEndsInsideAndOutsideStrings) {
  // CR LF and a lone CR both stand between tokens here. The \\n inside the string is a backslash
  // and an n in the JSON text, an escape that decodes to a line feed, so it passes the strict ban
  // on raw control characters.
  ReadResult result = read_strict_bytes("{\r\n    \"a\": \"x\\ny\",\r    \"b\": [\r\n1]\r\n}");
  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(describe(result.value), R"({"a":"x\u{a}y","b":[1]})");
}

TEST(ReadStrictBytesTest, ByteOrderMarkIsAParseError) {
  ReadResult result = read_strict_bytes("\xEF\xBB\xBF{}");
  ASSERT_FALSE(result.ok());
  // The mark's three bytes are valid UTF-8, so the error is one of syntax and not of encoding.
  EXPECT_EQ(result.error.kind, ReadErrorKind::Syntax);
  EXPECT_EQ(result.error.text(), "Unexpected byte-order mark at the start of the file (line 1, column 1)");
  EXPECT_EQ(result.error.line, 1u);
  EXPECT_EQ(result.error.column, 1u);
  EXPECT_TRUE(read_strict_bytes("{}").ok());
}

TEST(ReadStrictBytesTest, RejectsCommentsTrailingCommasAndRawControls) {
  // The string with a raw CR LF must fail as well: unifying line ends still leaves a raw line feed
  // inside the string, which strict mode refuses.
  const char* texts[] = {
      "{} // c", "/* c */ {}", "[1, ]", "{\"a\": 1,}", "[\"a\tb\"]", "[\"a\r\nb\"]", "[\"a\xFF\"]",
  };
  for (const char* text : texts) EXPECT_FALSE(read_strict_bytes(text).ok()) << text;
}

TEST(ReadStrictBytesTest, ErrorPositionsCountUnifiedLines) {
  ReadResult result = read_strict_bytes("{\r\n\"a\": 1,\r\"b\" 2\r\n}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.line, 3u) << result.error.text();
  EXPECT_EQ(result.error.column, 5u) << result.error.text();
}

// ---- Nesting ---------------------------------------------------------------

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The innermost object holds the number 1, so a depth of 2 gives {"a":{"a":1}} and the number adds
// no level.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

// Follows only the first item or member of each container, which is enough for the single chains
// built above. It walks with a pointer and does not recurse, so depth costs no stack. An empty
// container is counted before the loop stops, so [[]] has depth 2.
std::size_t depth_of(const Value& value) {
  std::size_t depth = 0;
  const Value* v = &value;
  while (v->is_container()) {
    ++depth;
    if (v->is_array()) {
      if (v->as_array().empty()) break;
      v = &v->as_array()[0];
    } else {
      if (v->as_object().empty()) break;
      v = &v->as_object().members()[0].second;
    }
  }
  return depth;
}

TEST(JsonReaderNestingTest, AcceptsTheLimitAndRejectsOneLevelMore) {
  on_worker_thread([] {
    for (ReadMode mode : kBothModes) {
      // Both helpers have the same signature, so the braced list holds plain function pointers and
      // arrays and objects are held to the same limit.
      for (auto make : {nested_arrays, nested_objects}) {
        ReadResult at_limit = parse_json(make(kMaxNesting), mode);
        // Inside the lambda a failed ASSERT returns from the lambda only, not from the test body.
        ASSERT_TRUE(at_limit.ok()) << at_limit.error.text();
        EXPECT_EQ(depth_of(at_limit.value), kMaxNesting);

        ReadResult too_deep = parse_json(make(kMaxNesting + 1), mode);
        ASSERT_FALSE(too_deep.ok());
        // The digits are a literal and not taken from kMaxNesting, so a change of the limit has to
        // be made here too.
        EXPECT_NE(too_deep.error.message.find("1000"), std::string::npos) << too_deep.error.text();
        EXPECT_EQ(too_deep.error.kind, ReadErrorKind::TooDeep);
      }
    }
  });
}

TEST(JsonReaderNestingTest, DeepErrorNamesTheBracketThatGoesTooFar) {
  ReadResult result = parse_json(nested_arrays(kMaxNesting + 1), ReadMode::Strict);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error.line, 1u);
  // The text is a run of opening brackets on one line, so the bracket that opens level n stands at
  // column n.
  EXPECT_EQ(result.error.column, kMaxNesting + 1);
}

TEST(JsonReaderNestingTest, HugelyDeepOrUnclosedInputFailsCleanly) {
  on_worker_thread([] {
    // Only failure is asserted, because the texts fail for different reasons: the run of { already
    // breaks at its second character, where a key is due, while the closed arrays are well formed
    // and fail on depth alone.
    const std::string texts[] = {
        std::string(100000, '['),
        nested_arrays(100000),
        std::string(50000, '{'),
        [] {
          // Each round opens an object and an array, so this text goes 200000 levels deep with the
          // two kinds alternating and closes none of them.
          std::string t;
          for (int i = 0; i < 100000; ++i) t += "{\"a\":[";
          return t;
        }(),
    };
    for (const std::string& text : texts) {
      for (ReadMode mode : kBothModes) EXPECT_FALSE(parse_json(text, mode).ok());
      EXPECT_FALSE(read_strict_bytes(text).ok());
    }
  });
}

TEST(JsonReaderNestingTest, StrictBytesAcceptTheLimit) {
  on_worker_thread([] {
    EXPECT_TRUE(read_strict_bytes(nested_objects(kMaxNesting)).ok());
    EXPECT_FALSE(read_strict_bytes(nested_objects(kMaxNesting + 1)).ok());
  });
}

TEST(JsonReaderTest, WideDocumentsKeepEveryMemberInOrder) {
  std::string text = "{";
  for (int i = 0; i < 5000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  // The repeated k17 arrives after all 5000 members. It must replace the value 17 with -1 at
  // position 17 and not append, so the size stays 5000.
  text += ",\"k17\":-1}";
  ReadResult result = parse_json(text, ReadMode::Strict);
  ASSERT_TRUE(result.ok());
  const Object& object = result.value.as_object();
  ASSERT_EQ(object.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(object.members()[i].first, "k" + std::to_string(i));
    EXPECT_EQ(object.members()[i].second.as_int64(), i == 17 ? -1 : i);
  }
}

// A reader gathers an object's members before it holds them: it must give
// exactly the object that setting each member in turn gives (first
// position, last value) and lookups that find them, in both modes.
TEST(JsonReaderTest, RepeatedKeysResolveLikeSettingEachMemberInTurn) {
  // Multiplying by 7 scatters the key order. As 7 shares no factor with the distinct counts used
  // below, the first `distinct` keys all differ and then repeat in the same order: 60 keys over 25
  // give 35 repeats.
  auto keys_of = [](int count, int distinct) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("k" + std::to_string((i * 7) % distinct));
    return keys;
  };
  // The shared opening makes these keys equal in their first 19 bytes, so only the digits at the
  // end tell them apart.
  auto long_keys_of = [&](int count, int distinct) {
    std::vector<std::string> keys = keys_of(count, distinct);
    for (std::string& key : keys) key = "a long member name " + key;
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
      // Keys that agree in their first bytes, and ones that differ only in
      // their length or in a zero byte; keys on both sides of the length
      // that is held in place.
      {"small, long keys", {"abcdefgh_1", "abcdefgh_2", "abcdefgh_1", "abcdefgh", "abcdefgh_2"}},
      {"small, zero bytes", {std::string("a\0", 2), "a", std::string("a\0", 2), std::string("a\0\0", 3)}},
      {"around the inline length", {"abcdefg", "abcdefgh", "abcdefg", "abcdef", "abcdefgh"}},
      {"wide, no repeats", keys_of(40, 40)},
      {"wide, repeats", keys_of(60, 25)},
      // Enough members read for an index, too few distinct ones to keep it.
      {"wide read, small result", keys_of(20, 5)},
      // More distinct long names than a document's first table of them holds.
      {"many long names", long_keys_of(700, 400)},
  };
  for (ReadMode mode : {ReadMode::Lenient, ReadMode::Strict}) {
    for (const Case& c : cases) {
      Object expected;
      std::string text = "{";
      for (std::size_t i = 0; i < c.keys.size(); ++i) {
        // Each value is the index of its key, so the result shows which occurrence won. For b, a,
        // b, c, a, b the object must be b:5, a:4, c:3, in that order.
        expected.set(c.keys[i], Value::integer(static_cast<std::int64_t>(i)));
        // Keys are written through write_json to get their quotes and escapes; a zero byte copied
        // raw into the text would be refused in strict mode.
        text +=
            (i ? ", " : "") + write_json(Value::string(c.keys[i]), LineEnd::Lf) + ": " + std::to_string(i);
      }
      text += "}";
      ReadResult read = parse_json(text, mode);
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error.text();
      // A clone is handed over because `expected` is still needed for the lookups below.
      EXPECT_TRUE(read.value.identical(Value::object(expected.clone()))) << c.name;
      Object& object = read.value.as_object();
      for (const auto& [key, value] : expected) {
        const Value* found = object.find(key);
        ASSERT_NE(found, nullptr) << c.name << ": " << key;
        EXPECT_EQ(found->as_int64(), value.as_int64()) << c.name << ": " << key;
        // A lookup with a hash computed beforehand must reach the very same member, so the
        // pointers are compared and not just the values.
        EXPECT_EQ(std::as_const(object).find(key, Object::key_hash(key)), found) << c.name << ": " << key;
      }
      EXPECT_EQ(object.find("absent"), nullptr) << c.name;
      // The object keeps working as an ordinary one afterwards.
      for (int i = 0; i < 30; ++i) object.set("new" + std::to_string(i), Value::integer(i));
      // The lookups start only after all 30 additions, so a member lost while the object grew
      // would show. The empty case grows from 0 to 30 members, the small ones from a handful to
      // over 30.
      for (int i = 0; i < 30; ++i) {
        const Value* found = object.find("new" + std::to_string(i));
        ASSERT_NE(found, nullptr) << c.name << ": new" << i;
        EXPECT_EQ(found->as_int64(), i);
      }
      // The members that came from the text must still be found after that growth.
      for (const auto& [key, value] : expected) EXPECT_NE(object.find(key), nullptr) << c.name << ": " << key;
    }
  }
}

}  // namespace
}  // namespace zavrin::test
