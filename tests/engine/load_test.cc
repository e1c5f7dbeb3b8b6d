#include "engine/load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/byte_scan.h"
#include "engine/comment_removal.h"
#include "engine/json_reader.h"
#include "engine/lenient_paths.h"
#include "engine/source_text.h"
#include "engine/utf8.h"
#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

// ---- Pass 1: comments ------------------------------------------------------

TEST(RemoveCommentsTest, RemovesCommentsOutsideStringLiteralsOnly) {
  const TextCase cases[] = {
      {"{\"s\": \"a//b\" // remark\n}", "{\"s\": \"a//b\" \n}"},
      // A string holding "/*" with a later "*/" keeps its text.
      {R"(["a/*b", "*/"])", R"(["a/*b", "*/"])"},
      {"[1/**/2]", "[12]"},
      {"[1, /* c */ ]", "[1,  ]"},
      {"1/*\nline\n*/2", "12"},
      {"/**/", ""},
      {"/*/ x */y", "y"},
      {"a // c", "a "},
      {"// only", ""},
      // An unclosed "/*" stays, and the scan goes on after it.
      {"/* unclosed [1]", "/* unclosed [1]"},
      {"x /* open \"s\" // c\ny", "x /* open \"s\" \ny"},
      {"/* a */ b /* c", " b /* c"},
      // The line comment ends at LF only (line ends are unified before).
      {"a // c\r b\nc", "a \nc"},
      {"//* c */ x\ny", "\ny"},
      // Escapes inside literals: a backslash takes the next character.
      {R"("esc \" // in" // out)", R"("esc \" // in" )"},
      {R"("a\\" // c)", R"("a\\" )"},
      {R"("\\\"/*" /* c */)", R"("\\\"/*" )"},
      // An unterminated literal runs to the end of the text.
      {"\"open // not a comment", "\"open // not a comment"},
      {"[\"a\" \"b // c\"]", "[\"a\" \"b // c\"]"},
      // Quotes inside comments open nothing.
      {"/* \"quote */ \"x\" // y", " \"x\" "},
      {"// \"\n\"x\"", "\n\"x\""},
      {"a/b/c / / d", "a/b/c / / d"},
      {"*/ 1", "*/ 1"},
      {"[\"\xED\x95\x9C/*\", /* \xEC\xA3\xBC\xEC\x84\x9D */ 1]", "[\"\xED\x95\x9C/*\",  1]"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(remove_comments(c.input), c.expected) << c.input;
}

// Many unclosed "/*": a scanner that searched for "*/" anew at each would
// take quadratic time here and never finish.
TEST(RemoveCommentsTest, UnclosedBlockCommentsAreSearchedOnce) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "/* ";
  EXPECT_TRUE(remove_comments(text) == text);
}

// ---- Pass 2: trailing commas -----------------------------------------------

TEST(RemoveTrailingCommasTest, RemovesOneCommaBeforeAClosingBracket) {
  const TextCase cases[] = {
      {"[1, 2, ]", "[1, 2]"},
      {"{\"a\": 1,\n}", "{\"a\": 1}"},
      {"[1 ,]", "[1 ]"},
      {", ]", "]"},
      // Only the comma directly before the bracket goes.
      {"[1,,]", "[1,]"},
      {"[,]", "[]"},
      {"{\"a\": [1,]  ,}", "{\"a\": [1]  }"},
      // The whole white-space set counts here, not only JSON's four blanks.
      {"[1,\xC2\xA0]", "[1]"},
      {"[1,\xC2\x85]", "[1]"},
      {"[1,\xE3\x80\x80\n ]", "[1]"},
      {"[1,\v\f\x1c\x1f ]", "[1]"},
      {"[1,\xE2\x80\xAF\xE2\x81\x9F\xE1\x9A\x80]", "[1]"},
      {"[1,\xE2\x80\x8B]", "[1,\xE2\x80\x8B]"},  // U+200B is not white space
      {"[1, 2]", "[1, 2]"},
      {"[1, /**/]", "[1, /**/]"},
      // Literals keep their text.
      {R"(["x, ]"])", R"(["x, ]"])"},
      {R"(["a, ]", "b,}" ,])", R"(["a, ]", "b,}" ])"},
      {R"("a\", ]" ,])", R"("a\", ]" ])"},
      {"\"open , ]", "\"open , ]"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(remove_trailing_commas(c.input), c.expected) << c.input;
}

// ---- The lenient pipeline --------------------------------------------------

Value strict_value(const std::string& text) {
  ReadResult result = parse_json(text, ReadMode::Strict);
  EXPECT_TRUE(result.ok()) << "bad expectation " << text;
  return std::move(result.value);
}

TEST(LoadLenientTest, ReadsHandEditedFiles) {
  const TextCase cases[] = {
      {"null", "null"},
      {"{}", "{}"},
      {"\xEF\xBB\xBF{\"a\": 1}", "{\"a\": 1}"},
      {"{\"s\": \"a//b\" // remark\n}", "{\"s\": \"a//b\"}"},
      {R"(["a/*b", 1, "*/"])", R"(["a/*b", 1, "*/"])"},
      {"[1, 2, ]", "[1, 2]"},
      {"{\"a\": 1, /* c */ }", "{\"a\": 1}"},
      {R"(["a, ]"])", R"(["a, ]"])"},
      {R"({"k": 1, "k": 2, "m": 3})", R"({"k": 2, "m": 3})"},
      {"[\"a\tb\"]", R"(["a\tb"])"},
      {"[\"a\nb\"]", R"(["a\nb"])"},
      {"[\"a\rb\"]", R"(["a\nb"])"},
      {"[\"a\r\nb\"]", R"(["a\nb"])"},
      {"[\"a\r\rb\n\r\"]", R"(["a\n\nb\n\n"])"},
      {"[\"\x01\x1f\"]", R"(["\u0001\u001f"])"},
      // Comments go without a trace, so tokens on both sides meet.
      {"[1/**/2]", "[12]"},
      {"[tr/**/ue, nu/* */ll, -/**/1, 1/**/.5, 1e/**/3, Na/**/N]", "[true, null, -1, 1.5, 1e3, NaN]"},
      {"{\"a\"/**/:/**/1/**/,/**/}", "{\"a\": 1}"},
      {"[1, /* , ] */ 2]", "[1, 2]"},
      {"[1, // ]\n]", "[1]"},
      {"[\"x\"/*]*/,]", "[\"x\"]"},
      {"[1,/*a*/\n/*b*/]", "[1]"},
      {"/* a */ /* b */ 7 // end", "7"},
      {"// head\r\n[1, // one\r\n 2 /* two */]\r\n// tail", "[1, 2]"},
      {"// c\r[1]", "[1]"},
      {"[1 // c\r, 2]", "[1, 2]"},
      // Trailing commas: the whole white-space set, one comma only.
      {"[1,\xC2\xA0]", "[1]"},
      {"[[1,\xE3\x80\x80],\n{\"a\": 2,\t}, ]", "[[1], {\"a\": 2}]"},
      {"[,]", "[]"},
      {"{,}", "{}"},
      {"[NaN, Infinity, -Infinity, -0, -0.0, 1e400]", "[NaN, Infinity, -Infinity, 0, -0.0, Infinity]"},
      {"12345678901234567890", "12345678901234567890"},
  };
  for (const TextCase& c : cases) {
    LoadResult result = load_lenient_bytes(c.input);
    ASSERT_TRUE(result.ok()) << c.input << ": " << result.error.text();
    Value expected = strict_value(c.expected);
    EXPECT_TRUE(result.document.identical(expected)) << c.input;
  }
}

TEST(LoadLenientTest, RejectsWhatTheLenientModeDoesNotAllow) {
  const std::string cases[] = {
      "",
      "  \n ",
      "/* only a comment */",
      "// only a comment",
      "[1,,]",
      "[1, , 2]",
      "{'a': 1}",
      "{a: 1}",
      "[01]",
      "[+1]",
      "[0x1]",
      "[.5]",
      "[1] [2]",
      "[1] /*",
      "[1] /",
      "[1 /* unclosed ]",
      "[1/**/ 2]",
      "[tr /**/ue]",
      "[1,\xE2\x80\x8B]",  // U+200B is not white space
      "[1\xC2\xA0]",       // between tokens only the four JSON blanks
      "\xC2\xA0[1]",
      "[1\f]",
      "\xEF\xBB\xBF\xEF\xBB\xBF[]",
      R"(["a/*b", "c"] */)",
      "\"abc",
      "[\"a\\q\"]",
      "[nan]",
      "{\"a\" 1}",
  };
  for (const std::string& text : cases) {
    LoadResult result = load_lenient_bytes(text);
    EXPECT_FALSE(result.ok()) << text;
    EXPECT_TRUE(result.document.is_null()) << text;
  }
}

TEST(LoadLenientTest, NullDocumentIsNotAnError) {
  LoadResult result = load_lenient_bytes("  null // nothing here\r\n");
  EXPECT_TRUE(result.ok()) << result.error.text();
  EXPECT_TRUE(result.document.is_null());
}

TEST(LoadLenientTest, TwentyDigitIntegerStaysExact) {
  LoadResult result = load_lenient_bytes("[12345678901234567890, -98765432109876543210]");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.document.as_array()[0].integer_digits(), "12345678901234567890");
  EXPECT_EQ(result.document.as_array()[1].integer_digits(), "-98765432109876543210");
}

struct PositionCase {
  std::string input;
  std::size_t line;
  std::size_t column;
};

// Positions name the file as read: after line-end unification and without
// the byte-order mark, but before any comment or comma is cut.
TEST(LoadLenientTest, ErrorPositionsReferToTheTextBeforeCommentRemoval) {
  const PositionCase cases[] = {
      {"/* one\ntwo\nthree */ [1, x]", 3, 14},
      {"/* one\r\ntwo\r\nthree */ [1, x]", 3, 14},
      {"/* one\rtwo\rthree */ [1, x]", 3, 14},
      {"[1, // c\n  /* d\n */ x]", 3, 5},
      {"{\"a\": 1, /* c */ }x", 1, 19},
      {"[\"\xED\x95\x9C\xEA\xB8\x80\", /* \xEC\xA3\xBC\xEC\x84\x9D */ x]", 1, 17},
      {"\xEF\xBB\xBF[x]", 1, 2},
      {"[1,\n\n  2,,]", 3, 6},
      {"/*\n*/ \"abc", 2, 4},
      {"[1] // fine\n/* also fine */ 2", 2, 17},
      {"[\"a/*\", 1 2]", 1, 11},
      {"[1, /* a */ /* b */ /* c */ ]]", 1, 30},
  };
  for (const PositionCase& c : cases) {
    LoadResult result = load_lenient_bytes(c.input);
    ASSERT_FALSE(result.ok()) << c.input;
    std::string position = "(line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ")";
    EXPECT_NE(result.error.text().find(position), std::string::npos)
        << c.input << ": " << result.error.text();
    EXPECT_EQ(result.error.kind, ReadErrorKind::Syntax) << c.input;
    EXPECT_EQ(result.error.line, c.line) << c.input;
    EXPECT_EQ(result.error.column, c.column) << c.input;
  }
}

TEST(LoadLenientTest, InvalidUtf8FailsWhereverItStands) {
  const PositionCase cases[] = {
      {"[\"a\xFF\"]", 1, 4},                     // in a string
      {"[1] /* \xFF */", 1, 8},                  // in a block comment
      {"// \xC0\xAF\n[1]", 1, 4},                // in a line comment
      {"\xEF\xBB\xBF[\"\xED\xA0\x80\"]", 1, 3},  // a surrogate as bytes, after the mark
      {"\xEF\xBB[]", 1, 1},                      // half a byte-order mark
      // The one-scan reading checks strings and comments as it steps over
      // them; every place it could miss is here.
      {"{\"k\xFF\": 1}", 1, 4},                           // in a member name
      {"{\"\xED\xB0\x80\": 1}", 1, 3},                    // a surrogate in a member name
      {"[\"\\n\xC3\"]", 1, 5},                            // cut short by the closing quote, after an escape
      {"[\"a\r\n\xE2\x82\"]", 2, 1},                      // after a raw line break in a string
      {"[\"\xED\x95\x9C\xE0\x80\x80\"]", 1, 4},           // overlong, after Korean
      {"[\"" + std::string(40, 'x') + "\xF5\"]", 1, 43},  // after a long ASCII run
      {"[1, \xFF]", 1, 5},                                // between tokens
      {"[1, /* \xFF */ ]", 1, 8},                         // in a comment before a trailing comma
      {"[1 // \xFF", 1, 7},                               // in a line comment at the end of the text
  };
  for (const PositionCase& c : cases) {
    LoadResult result = load_lenient_bytes(c.input);
    ASSERT_FALSE(result.ok()) << c.input;
    EXPECT_NE(result.error.text().find("UTF-8"), std::string::npos) << result.error.text();
    std::string position = "(line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ")";
    EXPECT_NE(result.error.text().find(position), std::string::npos)
        << c.input << ": " << result.error.text();
    EXPECT_EQ(result.error.kind, ReadErrorKind::InvalidUtf8) << c.input;
  }
}

// load_lenient_bytes reads most files in one scan and falls back to the
// passes otherwise; the passes are the definition. Random texts built from
// the pieces that make the passes interesting must give the same document
// or the same error either way.
class TrickyText {
 public:
  explicit TrickyText(std::uint32_t seed) : rng_(seed) {}

  // Mostly well-formed documents with comments, blanks and trailing commas
  // between the tokens, and now and then a piece that breaks them.
  std::string document() {
    std::string text = gap();
    value(text, 0);
    text += gap();
    return text;
  }

  // Any sequence of the pieces.
  std::string soup() {
    static const char* const pieces[] = {
        "[",
        "]",
        "{",
        "}",
        ",",
        ":",
        " ",
        "\n",
        "\r\n",
        "\r",
        "\t",
        "1",
        "-",
        "0",
        ".5",
        "e2",
        "true",
        "nu",
        "ll",
        "\"a\"",
        "\"a,]\"",
        "\"/*\"",
        "\"*/\"",
        "\"//\"",
        "\"\\\"\"",
        "\"\\\\\"",
        "\"",
        "\\",
        "/*",
        "*/",
        "//",
        "/",
        "*",
        "/**/",
        "/* c */",
        "// c\n",
        "\xC2\xA0",
        "\xE3\x80\x80",
        "\v",
        "NaN",
        "-Infinity",
        "\"\r\n\"",
        "\"\t\"",
        "x",
        "\xED\x95\x9C",
    };
    std::string text;
    int count = pick(1, 12);
    for (int i = 0; i < count; ++i) text += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string gap() {
    static const char* const gaps[] = {
        "",         "",     "",           " ",      "\n",       "\r\n",   "\r",
        "\t",       "/**/", "/* c, ] */", "// c\n", "// c\r\n", "// c\r", " /* a */ // b\n ",
        "\xC2\xA0", "/*",   "/",          "\f",
    };
    // The last four break the document except after a comma; keep them rare.
    constexpr int kCount = static_cast<int>(std::size(gaps));
    int index = pick(0, 99) < 3 ? pick(0, kCount - 1) : pick(0, kCount - 5);
    return gaps[index];
  }

  void value(std::string& text, int depth) {
    static const char* const scalars[] = {
        "1",
        "-0",
        "0.5",
        "1e400",
        "-12345678901234567890",
        "true",
        "false",
        "null",
        "NaN",
        "-Infinity",
        "\"\"",
        "\"a//b\"",
        "\"a/*\"",
        "\"*/\"",
        "\"x, ]\"",
        "\"q\\\"/*\"",
        "\"\\\\\"",
        "\"\\ud800\"",
        "\"\xED\x95\x9C\"",
        "\"raw\ttab\"",
        "\"raw\r\nline\"",
    };
    int kind = depth > 4 ? 0 : pick(0, 3);
    if (kind <= 1) {
      text += scalars[pick(0, static_cast<int>(std::size(scalars)) - 1)];
      return;
    }
    bool object = kind == 3;
    text += object ? "{" : "[";
    int count = pick(0, 4);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += gap();
      if (object) {
        text += pick(0, 1) ? "\"k\"" : "\"k/*\"";
        text += gap() + ":" + gap();
      }
      value(text, depth + 1);
      text += gap();
    }
    if (count > 0 && pick(0, 2) == 0) text += "," + gap();
    text += object ? "}" : "]";
  }

  std::mt19937 rng_;
};

void expect_same_reading(const std::string& text, int& one_scan_successes) {
  LoadResult by_passes = lenient::by_passes(text);
  LoadResult loaded = load_lenient_bytes(text);
  ASSERT_EQ(loaded.ok(), by_passes.ok()) << text << "\n"
                                         << loaded.error.text() << "\n"
                                         << by_passes.error.text();
  EXPECT_EQ(loaded.error.text(), by_passes.error.text()) << text;
  EXPECT_EQ(loaded.error.kind, by_passes.error.kind) << text;
  EXPECT_TRUE(loaded.document.identical(by_passes.document)) << text;
  Value one_scan;
  if (lenient::in_one_scan(text, one_scan)) {
    ++one_scan_successes;
    ASSERT_TRUE(by_passes.ok()) << text;
    EXPECT_TRUE(one_scan.identical(by_passes.document)) << text;
  }
}

TEST(LoadLenientTest, OneScanAndTextPassesAgreeOnTrickyTexts) {
  TrickyText generator(20240601);
  int one_scan_successes = 0;
  constexpr int kDocuments = 20000;
  for (int i = 0; i < kDocuments; ++i) {
    expect_same_reading(generator.document(), one_scan_successes);
    expect_same_reading(generator.soup(), one_scan_successes);
    if (HasFatalFailure()) return;
  }
  // The generator must exercise the one-scan path, not only the fallback.
  EXPECT_GT(one_scan_successes, kDocuments / 2);
}

// ---- Nesting ---------------------------------------------------------------

std::string repeat(const std::string& piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(LoadLenientNestingTest, AcceptsTheLimitAndRejectsOneLevelMore) {
  on_worker_thread([] {
    const std::string opens[] = {"[", "[/**/", "[ // c\n", "{\"a\":"};
    for (const std::string& open : opens) {
      std::string close = open[0] == '[' ? "]" : "}";
      std::string inner = open[0] == '[' ? "" : "1";
      LoadResult at_limit =
          load_lenient_bytes(repeat(open, kMaxNesting) + inner + repeat(close, kMaxNesting));
      EXPECT_TRUE(at_limit.ok()) << open << ": " << at_limit.error.text();
      LoadResult too_deep =
          load_lenient_bytes(repeat(open, kMaxNesting + 1) + inner + repeat(close, kMaxNesting + 1));
      ASSERT_FALSE(too_deep.ok()) << open;
      EXPECT_NE(too_deep.error.text().find("1000"), std::string::npos) << too_deep.error.text();
      EXPECT_EQ(too_deep.error.kind, ReadErrorKind::TooDeep) << open;
    }
  });
}

TEST(LoadLenientNestingTest, DeepErrorIsPlacedThroughThousandsOfCuts) {
  LoadResult result = load_lenient_bytes(repeat("[/**/", kMaxNesting + 1) + repeat("]", kMaxNesting + 1));
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error.text().find("(line 1, column 5001)"), std::string::npos) << result.error.text();
}

TEST(LoadLenientNestingTest, HugelyDeepInputFailsWithoutCrashing) {
  on_worker_thread([] {
    const std::string texts[] = {
        std::string(100000, '['),
        repeat("[", 100000) + repeat("]", 100000),
        repeat("{\"a\": [ // c\n", 50000),
        repeat("[,", 100000),
        repeat("/* ", 100000),
    };
    for (const std::string& text : texts) EXPECT_FALSE(load_lenient_bytes(text).ok());
  });
}

// ---- Files -----------------------------------------------------------------

class SafeLoadJsonTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    write_file(folder_.path() / std::filesystem::path(std::u8string(name.begin(), name.end())), bytes);
    return folder_.str() + "/" + name;
  }

  TempFolder folder_;
};

TEST_F(SafeLoadJsonTest, MissingFileIsFileNotFound) {
  LoadResult result = safe_load_json(folder_.str() + "/absent.json");
  EXPECT_EQ(result.error.text(), "File not found");
  EXPECT_EQ(result.error.kind, ReadErrorKind::NotFound);
  EXPECT_EQ(result.error.line, 0u);  // no place in a text
  EXPECT_TRUE(result.document.is_null());
  EXPECT_EQ(safe_load_json("").error.text(), "File not found");
  EXPECT_EQ(safe_load_json(folder_.str() + "/absent/deeper.json").error.text(), "File not found");
  // A link that leads nowhere is nothing there too.
  if (can_make_links()) {
    std::filesystem::create_symlink(folder_ / u8"gone.json", folder_ / u8"dangling.json");
    EXPECT_EQ(safe_load_json(folder_.str() + "/dangling.json").error.kind, ReadErrorKind::NotFound);
  }
}

TEST_F(SafeLoadJsonTest, FileHoldingNullIsANullDocumentWithoutError) {
  LoadResult result = safe_load_json(write("null.json", "null\r\n"));
  EXPECT_TRUE(result.ok()) << result.error.text();
  EXPECT_TRUE(result.document.is_null());
}

TEST_F(SafeLoadJsonTest, LoadsAWindowsFileWithMarkCommentsAndTrailingCommas) {
  std::string bytes =
      "\xEF\xBB\xBF// \xEB\x8D\xB0\xEC\x9D\xB4\xED\x84\xB0\r\n"
      "{\r\n    \"Key\": \"sword\", /* tuned */\r\n    \"name\": \"\xEA\xB2\x80\",\r\n    \"list\": [1, "
      "2,],\r\n}";
  LoadResult result = safe_load_json(write("\xEB\xAC\xB4\xEA\xB8\xB0.json", bytes));
  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_TRUE(result.document.identical(
      strict_value("{\"Key\": \"sword\", \"name\": \"\xEA\xB2\x80\", \"list\": [1, 2]}")));
}

TEST_F(SafeLoadJsonTest, EmptyObjectFile) {
  LoadResult result = safe_load_json(write("empty.json", "{}"));
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.document.is_object());
  EXPECT_TRUE(result.document.as_object().empty());
}

TEST_F(SafeLoadJsonTest, ParseErrorNamesLineAndColumn) {
  LoadResult result = safe_load_json(write("bad.json", "{\r\n  /* x\r\n  */ \"a\": 1,\r\n  \"b\" 2\r\n}"));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.document.is_null());
  EXPECT_NE(result.error.text().find("(line 4, column 7)"), std::string::npos) << result.error.text();
}

TEST_F(SafeLoadJsonTest, DirectoryAndEmptyFileAreErrorsNotFileNotFound) {
  std::filesystem::create_directories(folder_ / u8"sub.json");
  LoadResult directory = safe_load_json(folder_.str() + "/sub.json");
  EXPECT_FALSE(directory.ok());
  EXPECT_EQ(directory.error.kind, ReadErrorKind::NotRegularFile);
  EXPECT_EQ(directory.error.text(), "Cannot read file: it is a directory");
  LoadResult empty = safe_load_json(write("empty.json", ""));
  EXPECT_FALSE(empty.ok());
  EXPECT_EQ(empty.error.kind, ReadErrorKind::Syntax);
  EXPECT_EQ(empty.error.text(), "Expecting value (line 1, column 1)");
}

// A pipe named like a data file once stopped the analysis: opening it waits
// for a writer that never comes. It is refused without being read.
TEST_F(SafeLoadJsonTest, PipeAndDeviceAreRefusedUnread) {
  std::vector<std::string> paths{null_device()};
  if (have_fifos()) {
    const std::filesystem::path pipe = folder_ / u8"pipe.json";
    ASSERT_TRUE(make_fifo(pipe));
    paths.push_back(pipe.string());
  }
  for (const std::string& path : paths) {
    LoadResult result = safe_load_json(path);
    EXPECT_EQ(result.error.kind, ReadErrorKind::NotRegularFile) << path;
    EXPECT_EQ(result.error.text(), "Cannot read file: it is not a regular file") << path;
    EXPECT_TRUE(result.document.is_null()) << path;
  }
}

TEST_F(SafeLoadJsonTest, FileThatMayNotBeOpenedIsUnreadableWithTheSystemsReason) {
  if (!rights_keep_us_out()) GTEST_SKIP() << RIGHTS_DO_NOT_KEEP_US_OUT;
  const std::string path = write("locked.json", "{}");
  std::filesystem::permissions(io::path_from_utf8(path), std::filesystem::perms::none);
  LoadResult result = safe_load_json(path);
  EXPECT_EQ(result.error.kind, ReadErrorKind::Unreadable);
  EXPECT_EQ(result.error.text(), "Cannot open file: Permission denied");
}

// ---- Source text helpers ---------------------------------------------------

// The reference: utf8::decode per code point, as utf8::is_valid_file_utf8
// does it.
std::size_t reference_first_invalid(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t start = pos;
    char32_t cp = utf8::decode(bytes, pos);
    if (cp == utf8::kInvalid || utf8::is_surrogate(cp)) return start;
  }
  return bytes.size();
}

TEST(SourceTextTest, Utf8CheckAgreesWithDecodeOnRandomBytes) {
  static const char* const pieces[] = {
      "a",
      "0123456789abcdef",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xEE\x80\x80",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\x80",
      "\xBF",
      "\xE0\xA0",
      "\xF0\x90\x80",
      "\xC2",
  };
  std::mt19937 rng(7);
  for (int i = 0; i < 50000; ++i) {
    std::string bytes;
    int count = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int j = 0; j < count; ++j) {
      bytes += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    }
    ASSERT_EQ(first_invalid_utf8(bytes), reference_first_invalid(bytes)) << testing::PrintToString(bytes);
    ASSERT_EQ(first_invalid_utf8(bytes) == bytes.size(), utf8::is_valid_file_utf8(bytes));
  }
}

// The scanners test 8 or 16 bytes at a time; a stop must be found at every
// offset, among fillers that sit right next to the stop bytes' values (a
// space is no control character, nor are DEL and bytes from 0x80 up).
const char* find_lenient_string_stop(const char* from, const char* end) {
  return byte_scan::find_first<'"', '\\', '\r', false>(from, end);
}

const char* find_quote_or_control(const char* from, const char* end) {
  return byte_scan::find_first<'"', '"', '"', true>(from, end);
}

TEST(ByteScanTest, FindsTheFirstStopAtEveryOffset) {
  const char fillers[] = {'a', ' ', '\x7f', '\x80', '\xff', '!', '[', ']'};
  const char stops[] = {'"', '\\', '\r'};
  const char controls[] = {'\0', '\x01', '\x1f', '\n'};
  for (char filler : fillers) {
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string text(length, filler);
      const char* end = text.data() + text.size();
      EXPECT_EQ(find_lenient_string_stop(text.data(), end), end);
      EXPECT_EQ(find_quote_or_control(text.data(), end), end);
      for (std::size_t at = 0; at < length; ++at) {
        for (char stop : stops) {
          std::string with_stop = text;
          with_stop[at] = stop;
          with_stop += '"';
          const char* found = find_lenient_string_stop(with_stop.data(), with_stop.data() + length);
          EXPECT_EQ(found - with_stop.data(), static_cast<std::ptrdiff_t>(at))
              << int(filler) << " " << int(stop);
        }
        for (char control : controls) {
          std::string with_control = text;
          with_control[at] = control;
          const char* found = find_quote_or_control(with_control.data(), with_control.data() + length);
          EXPECT_EQ(found - with_control.data(), static_cast<std::ptrdiff_t>(at))
              << int(filler) << " " << int(control);
        }
      }
    }
  }
}

TEST(ByteScanTest, SkipsRunsOfOneByteOfEveryLength) {
  const char enders[] = {'a', '\t', '\x00', '\xa0', '!'};
  for (char ender : enders) {
    for (std::size_t run = 0; run <= 40; ++run) {
      std::string text = std::string(run, ' ') + ender + std::string(20, ' ');
      EXPECT_EQ(byte_scan::skip_byte(text.data(), text.data() + text.size(), ' ') - text.data(),
                static_cast<std::ptrdiff_t>(run));
      std::string only(run, ' ');
      EXPECT_EQ(byte_scan::skip_byte(only.data(), only.data() + only.size(), ' '), only.data() + only.size());
    }
  }
}

TEST(SourceTextTest, UnifiesLineEnds) {
  const TextCase cases[] = {
      {"", ""},                    // nothing to do
      {"a\nb", "a\nb"},            // LF stays
      {"a\r\nb", "a\nb"},          // CR LF
      {"a\rb", "a\nb"},            // a lone CR
      {"\r\r\n\n\r", "\n\n\n\n"},  // CR, CR LF, LF, CR
      {"a\r", "a\n"},              // a CR at the very end
      {"\n\r", "\n\n"},            // LF CR is two line ends
  };
  for (const TextCase& c : cases) {
    std::string storage;
    EXPECT_EQ(unify_line_ends(c.input, storage), c.expected) << testing::PrintToString(c.input);
  }
}

}  // namespace
}  // namespace zavrin::test
