/*
 * Checks the INI reader in its two modes: parse(), which reports an error with its kind and line,
 * and parse_readable_lines(), which keeps what it can and lists the lines it left out. Tables of
 * cases drive both, and dump() flattens the resulting document to one string so that order, names
 * and values are compared together. The well-formed cases run through both modes and must give the
 * same document. Separate tests cover lookup by name and the removal of a leading byte-order mark,
 * which callers do before parsing.
 */
#include "settings/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavrin::test {
namespace {

using namespace ini;

// One line per section and entry, with line breaks inside values shown as
// "\n", so a whole document compares as one string.
std::string dump(const Document& document) {
  // An empty section still leaves a trace, so "[s]\n[S]" dumps as "[s];[S];". The angle brackets
  // make blanks left at the ends of a value visible.
  std::string out;
  for (const Section& section : document.sections) {
    out += "[" + section.name + "]";
    for (const Entry& entry : section.entries) {
      out += " " + entry.key + "=<";
      for (char c : entry.value) out += c == '\n' ? std::string("\\n") : std::string(1, c);
      out += ">";
    }
    out += ";";
  }
  return out;
}

// The name becomes part of the test's name, so it must be unique within its table and use only
// letters, digits and underscores, as GoogleTest requires.
struct ReadCase {
  const char* name;
  std::string text;
  std::string expected;
};

class IniReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, GivesTheDocument) {
  const ReadCase& c = GetParam();
  ParseResult result = parse(c.text);
  // Stops here on an error, so the reader's own message is shown instead of a confusing difference
  // between dumps.
  ASSERT_TRUE(result.ok()) << result.error_text();
  EXPECT_EQ(dump(result.document), c.expected);
}

// The lenient mode must not change the meaning of good input: same document, nothing skipped.
TEST_P(IniReading, ReadingOnlyTheReadableLinesGivesTheSameDocument) {
  const ReadCase& c = GetParam();
  ReadableLinesResult result = parse_readable_lines(c.text);
  EXPECT_EQ(dump(result.document), c.expected);
  EXPECT_TRUE(result.skipped.empty());
}

// In the Continuation case the value collects a, b, an empty line and c, because a deeper line
// follows the blank one; blank lines at the end of a value are dropped. In
// IndentCountedInCodePoints the key line is indented by one wide blank, which is three bytes but
// one column, so the two spaces before b are deeper and continue the value. Counting bytes would
// compare 2 with 3 and end it. When adding cases, note that a hex escape swallows the hex digits
// after it, so the next character must not be one.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReading,
    ::testing::Values(
        ReadCase{"equals", "[s]\nk = v\n", "[s] k=<v>;"}, ReadCase{"colon", "[s]\nk: v", "[s] k=<v>;"},
        ReadCase{"FirstSeparatorEquals", "[s]\nk = a:b", "[s] k=<a:b>;"},
        ReadCase{"FirstSeparatorColon", "[s]\nk: a=b", "[s] k=<a=b>;"},
        ReadCase{"NoBlanksAroundSeparator", "[s]\nk=v", "[s] k=<v>;"},
        ReadCase{"KeysLowerCased", "[s]\nOrigin = v", "[s] origin=<v>;"},
        ReadCase{"NonAsciiKeyLowerCased", "[s]\n\xC3\x84rger = 1", "[s] \xC3\xA4rger=<1>;"},
        ReadCase{"SectionNamesKeepCase", "[s]\n[S]", "[s];[S];"},
        ReadCase{"HeaderToLastBracket", "[a]b] tail", "[a]b];"},
        ReadCase{"HeaderTextAfterBracketIgnored", "  [s] anything\nk=v", "[s] k=<v>;"},
        ReadCase{"HeaderKeepsInnerBlanks", "[ a b ]", "[ a b ];"},
        ReadCase{"EmptyHeader", "[]\nk=v", "[] k=<v>;"},
        ReadCase{"CommentLines", "# top\n; top\n[s]\n   # indented\nk = v", "[s] k=<v>;"},
        ReadCase{"NoCommentAfterValue", "[s]\nk = v ; not a comment # either",
                 "[s] k=<v ; not a comment # either>;"},
        ReadCase{"PercentIsPlain", "[s]\nk = 100%(x)s %%", "[s] k=<100%(x)s %%>;"},
        ReadCase{"DefaultIsOrdinary", "[DEFAULT]\na = 1\n[s]\nb = 2", "[DEFAULT] a=<1>;[s] b=<2>;"},
        ReadCase{"EmptyValue", "[s]\nk =\nj = ", "[s] k=<> j=<>;"},
        ReadCase{"Continuation", "[s]\nk = a\n  b\n\n  c\nj = d", "[s] k=<a\\nb\\n\\nc> j=<d>;"},
        ReadCase{"ContinuationOfEmptyValue", "[s]\nk =\n  x", "[s] k=<\\nx>;"},
        ReadCase{"TrailingBlankLinesOfValueDropped", "[s]\nk = a\n\n   \n", "[s] k=<a>;"},
        ReadCase{"CommentInsideContinuation", "[s]\nk = a\n# note\n  b", "[s] k=<a\\nb>;"},
        ReadCase{"ContinuationIsDeeperThanItsKeyLine", "[s]\n  k = a\n    b\n  j = c",
                 "[s] k=<a\\nb> j=<c>;"},
        ReadCase{"IndentedKeyAfterHeaderIsAKey", "[s]\n   k = v", "[s] k=<v>;"},
        ReadCase{"IndentedHeaderLikeLineContinues", "[s]\nk = a\n  [t]", "[s] k=<a\\n[t]>;"},
        ReadCase{"SameKeyInTwoSections", "[s]\nk=1\n[t]\nk=2", "[s] k=<1>;[t] k=<2>;"},
        ReadCase{"CrLfAndLoneCr", "[s]\r\nk = a\rj = b\r\n", "[s] k=<a> j=<b>;"},
        // U+3000, U+00A0 and U+2003 are blanks; so is U+001C.
        ReadCase{"UnicodeBlanksStripped", "[s]\n\xE3\x80\x80k\xC2\xA0=\xE2\x80\x83v\xE3\x80\x80\n\x1Cj = w",
                 "[s] k=<v> j=<w>;"},
        // A wide blank is one column of indentation, like a space.
        ReadCase{"IndentCountedInCodePoints", "[s]\n\xE3\x80\x80k = a\n  b", "[s] k=<a\\nb>;"},
        ReadCase{"KoreanValue", "[s]\nk = \xEB\xAA\xA8\xEB\x93\x9C \xED\x8F\xB4\xEB\x8D\x94",
                 "[s] k=<\xEB\xAA\xA8\xEB\x93\x9C \xED\x8F\xB4\xEB\x8D\x94>;"},
        ReadCase{"EmptyText", "", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string text;
  ErrorKind kind;
  std::size_t line;
};

class IniFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(IniFailure, NamesTheKindAndLine) {
  const FailureCase& c = GetParam();
  ParseResult result = parse(c.text);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, c.kind);
  EXPECT_EQ(result.line, c.line);
  // The message is built from the same kind and line, so a caller can show it without adding the
  // position.
  EXPECT_EQ(result.error_text(), "line " + std::to_string(c.line) + ": " + std::string(describe(c.kind)));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, IniFailure,
    ::testing::Values(
        FailureCase{"KeyBeforeSection", "k = v\n[s]", ErrorKind::KeyBeforeSection, 1},
        FailureCase{"KeyBeforeSectionAfterComments", "# c\n\n; c\nk = v", ErrorKind::KeyBeforeSection, 4},
        FailureCase{"JunkBeforeSection", "junk\n[s]", ErrorKind::KeyBeforeSection, 1},
        FailureCase{"UnclosedHeaderBeforeSection", "[s\nk=v", ErrorKind::KeyBeforeSection, 1},
        // Windows tools write a byte-order mark; the reader alone does not drop it.
        FailureCase{"ByteOrderMark", "\xEF\xBB\xBF[s]\nk=v", ErrorKind::KeyBeforeSection, 1},
        FailureCase{"LineWithoutSeparator", "[s]\nk = v\njunk", ErrorKind::UnknownLine, 3},
        FailureCase{"EmptyKey", "[s]\n= v", ErrorKind::UnknownLine, 2},
        FailureCase{"BlankKey", "[s]\n  \xE3\x80\x80 : v", ErrorKind::UnknownLine, 2},
        FailureCase{"IndentedLineAfterHeader", "[s]\nk = a\n[t]\n  x", ErrorKind::UnknownLine, 4},
        FailureCase{"RepeatedSection", "[s]\nk=1\n[t]\n[s]", ErrorKind::RepeatedSection, 4},
        FailureCase{"RepeatedDefault", "[DEFAULT]\n[DEFAULT]", ErrorKind::RepeatedSection, 2},
        FailureCase{"RepeatedKey", "[s]\nk=1\nj=2\nk=3", ErrorKind::RepeatedKey, 4},
        FailureCase{"RepeatedKeyOtherCase", "[s]\nKey=1\nkEY: 2", ErrorKind::RepeatedKey, 3},
        FailureCase{"NotUtf8", "[s]\r\nk = a\r\nj = \xFF", ErrorKind::NotUtf8, 3},
        FailureCase{"EncodedSurrogate", "[s]\nk = \xED\xA0\x80", ErrorKind::NotUtf8, 2},
        FailureCase{"TruncatedSequence", "[s]\nk = \xEB\xAA", ErrorKind::NotUtf8, 2}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Lists the skipped lines in file order. The continuation flag may be left out of a row, which
// then expects false.
struct SkipCase {
  const char* name;
  std::string text;
  std::string expected;
  std::vector<SkippedLine> skipped;
};

class IniReadableLines : public ::testing::TestWithParam<SkipCase> {};

TEST_P(IniReadableLines, KeepEveryLineThatCanBeReadAndListTheOthers) {
  const SkipCase& c = GetParam();
  ReadableLinesResult result = parse_readable_lines(c.text);
  EXPECT_EQ(dump(result.document), c.expected);
  // Must stop on a difference in size, since the loop below indexes both lists.
  ASSERT_EQ(result.skipped.size(), c.skipped.size());
  for (std::size_t i = 0; i < c.skipped.size(); ++i) {
    EXPECT_EQ(result.skipped[i].line, c.skipped[i].line) << i;
    EXPECT_EQ(result.skipped[i].reason, c.skipped[i].reason) << i;
    // The text is the raw line without its line break but with its indentation and any invalid
    // bytes, so it can be shown or recovered as it stood.
    EXPECT_EQ(result.skipped[i].text, c.skipped[i].text) << i;
    EXPECT_EQ(result.skipped[i].continuation, c.skipped[i].continuation) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IniReadableLines,
    ::testing::Values(SkipCase{"KeyBeforeSection",
                               "k = v\n[s]\nj = w",
                               "[s] j=<w>;",
                               {{1, ErrorKind::KeyBeforeSection, "k = v"}}},
                      SkipCase{"UnknownLineBetweenKeys",
                               "[s]\r\nk = v\r\njunk\r\nj = w\r\n",
                               "[s] k=<v> j=<w>;",
                               {{3, ErrorKind::UnknownLine, "junk"}}},
                      // The first of a repeated key stays; the repeat takes its
                      // continuation with it.
                      SkipCase{"RepeatedKeyWithContinuation",
                               "[s]\nk=1\nK = 3\n  more\n\n  and more\nj=2",
                               "[s] k=<1> j=<2>;",
                               {{3, ErrorKind::RepeatedKey, "K = 3"},
                                {4, ErrorKind::RepeatedKey, "  more", true},
                                {6, ErrorKind::RepeatedKey, "  and more", true}}},
                      SkipCase{"RepeatedSectionGoesOnInTheFirst",
                               "[s]\nk=1\n[t]\nx=1\n[s]\nj=2\nk=9",
                               "[s] k=<1> j=<2>;[t] x=<1>;",
                               {{5, ErrorKind::RepeatedSection, "[s]"}, {7, ErrorKind::RepeatedKey, "k=9"}}},
                      // A Korean folder name in code page 949.
                      SkipCase{"NotUtf8",
                               "[s]\r\nk = D:\\\xb0\xd4\r\n  cont\r\nj = b",
                               "[s] j=<b>;",
                               {{2, ErrorKind::NotUtf8, "k = D:\\\xb0\xd4"},
                                {3, ErrorKind::NotUtf8, "  cont", true}}},
                      SkipCase{"NotUtf8Continuation",
                               "[s]\nk = a\n  \xff\n  c\nj = b",
                               "[s] k=<a> j=<b>;",
                               {{3, ErrorKind::NotUtf8, "  \xff"}, {4, ErrorKind::NotUtf8, "  c", true}}},
                      SkipCase{"NothingReadable",
                               "\xEF\xBB\xBF\xEF\xBB\xBF[s]\nk = v",
                               "",
                               {{1, ErrorKind::KeyBeforeSection, "\xEF\xBB\xBF\xEF\xBB\xBF[s]"},
                                {2, ErrorKind::KeyBeforeSection, "k = v"}}}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST(IniLookup, KeysIgnoreCaseSectionsDoNot) {
  ParseResult result = parse("[Order]\nORIGIN = x\n");
  ASSERT_TRUE(result.ok());
  // Sections are matched exactly, so another case is a different section.
  EXPECT_EQ(result.document.find("order"), nullptr);
  const Section* section = result.document.find("Order");
  ASSERT_NE(section, nullptr);
  ASSERT_NE(section->find("Origin"), nullptr);
  // The key was written ORIGIN, and both Origin and origin find it.
  EXPECT_EQ(*section->find("origin"), "x");
  EXPECT_EQ(section->find("utility"), nullptr);
}

// Only a complete mark of three bytes at the start goes. A second mark stays, and the first two
// bytes alone are left as they are.
TEST(DropBom, DropsExactlyOneMark) {
  EXPECT_EQ(drop_bom("\xEF\xBB\xBF[s]"), "[s]");
  EXPECT_EQ(drop_bom("\xEF\xBB\xBF\xEF\xBB\xBF[s]"), "\xEF\xBB\xBF[s]");
  EXPECT_EQ(drop_bom("[s]"), "[s]");
  EXPECT_EQ(drop_bom("\xEF\xBB"), "\xEF\xBB");
  EXPECT_TRUE(parse(drop_bom("\xEF\xBB\xBF[s]\nk=v")).ok());
}

}  // namespace
}  // namespace zavrin::test
