/*
 * Checks how the text of a mod list becomes the ordered names of its enabled mods. A key in
 * [order] gives a mod its position, the same key in [flag] switches it on, and the names come out
 * sorted by position. The bytes are read as UTF-8 first and as code page 949 when that fails, and
 * the result tells which reading held. Most list tests go through parse() and need no file; the
 * later ones cover reading from disk and the helpers for conversion, positions and folder names.
 */
#include "runs/mod_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

using Mods = std::vector<std::string>;

// The second argument is the name under which the list appears in error texts. Nothing is opened
// here, and the Failures test looks for this name in every error.
ModListResult parse(std::string_view text) { return parse_active_mod_list(text, "config.ini"); }

struct ListCase {
  const char* name;
  const char* text;
  // Expected names in load order; an empty list is a valid result and not a failure.
  Mods mods;
};

TEST(ActiveModList, OrderAndFlagRules) {
  // Positions are ordered by value, but keys are told apart as text. In the equal-positions case
  // 01 and 1 are both worth 1 and -0 and 0 are both worth 0, yet all four are separate keys with
  // their own flags. A stable sort by value then gives Zero, AlsoZero, First, Second. A key
  // repeated with the same spelling is an error instead, as the Failures test shows.
  const ListCase cases[] = {
      {"positions sort as numbers, not as text",
       "[order]\n10 = Ten\n2 = Two\n1 = One\n[flag]\n1 = 1\n2 = 1\n10 = 1\n",
       {"One", "Two", "Ten"}},
      {"negative positions load first",
       "[order]\n0 = Zero\n-1 = MinusOne\n+2 = PlusTwo\n[flag]\n0 = 1\n-1 = 1\n+2 = 1\n",
       {"MinusOne", "Zero", "PlusTwo"}},
      {"equal positions keep file order",
       "[order]\n01 = First\n1 = Second\n-0 = Zero\n0 = AlsoZero\n[flag]\n01 = 1\n1 = 1\n-0 = 1\n0 = 1\n",
       {"Zero", "AlsoZero", "First", "Second"}},
      {"positions longer than 64 bits",
       "[order]\n99999999999999999999999 = Huge\n3 = Small\n[flag]\n99999999999999999999999 = 1\n3 = 1\n",
       {"Small", "Huge"}},
      {"only exactly 1 enables; a missing flag disables",
       "[order]\n1 = A\n2 = B\n3 = C\n4 = D\n5 = E\n[flag]\n1 = 1\n2 = 0\n4 = 01\n5 = true\n",
       {"A"}},
      {"blanks around a flag value are not part of it", "[order]\n1 = A\n[flag]\n1 =   1   \n", {"A"}},
      {"a flag continued on a second line is not 1", "[order]\n1 = A\n[flag]\n1 = 1\n  more\n", {}},
      {"flag keys match order keys as text, without regard to case",
       "[order]\n1 = A\n01 = B\n[flag]\n01 = 1\n",
       {"B"}},
      {"mod names lose their surrounding blanks",
       "[order]\n1 = \t  Spaced Mod  \n[flag]\n1 = 1\n",
       {"Spaced Mod"}},
      {"other sections and keys are ignored",
       "[general]\nx = y\n[order]\n1 = A\n[flag]\n1 = 1\n[extra]\n1 = 0\n",
       {"A"}},
      {"an empty order section is an empty list", "[order]\n", {}},
      {"empty order and flag sections", "[order]\n[flag]\n", {}},
      {"no enabled mod is an empty list", "[order]\n1 = A\n[flag]\n1 = 0\n", {}},
      {"keys separated by a colon", "[order]\n1: A\n[flag]\n1: 1\n", {"A"}},
      {"CR LF line ends", "[order]\r\n1 = A\r\n[flag]\r\n1 = 1\r\n", {"A"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModListResult result = parse(c.text);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.mods, c.mods);
    // The texts in this table are plain ASCII, which is valid UTF-8, so the second reading must
    // not be reached.
    EXPECT_EQ(result.encoding, ModListEncoding::Utf8);
  }
}

// Sorted by position the entries are 1 = A, 2 = B, 3 = A. The repeat at 3 is dropped and A keeps
// position 1, although the line for 3 comes first in the file. The blank after the second A has to
// be trimmed before names are compared, or the two would count as different mods.
TEST(ActiveModList, AModEnabledTwiceLoadsOnceAtItsFirstPosition) {
  ModListResult result = parse("[order]\n3 = A\n1 = A \n2 = B\n[flag]\n1 = 1\n2 = 1\n3 = 1\n");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.mods, (Mods{"A", "B"}));
}

// Duplicates may be dropped only after the disabled entries are gone. Here 1 = A is off, so B at 2
// comes first and A follows from position 3; dropping repeats earlier would lose A altogether.
TEST(ActiveModList, ADisabledFirstOccurrenceDoesNotHideAnEnabledLaterOne) {
  ModListResult result = parse("[order]\n1 = A\n2 = B\n3 = A\n[flag]\n1 = 0\n2 = 1\n3 = 1\n");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.mods, (Mods{"B", "A"}));
}

struct FailureCase {
  const char* name;
  // A std::string where ListCase has a plain pointer; the bytes need not be valid in either
  // encoding.
  std::string bytes;
  const char* error_part;  // a part of the error text
};

// The expected part of the error tells two kinds of failure apart. A list that could be read but
// breaks a rule names the section or key at fault, while one whose form fails in both readings
// names CP949, the reading tried last.
TEST(ActiveModList, Failures) {
  const FailureCase cases[] = {
      {"no order section", "[flag]\n1 = 1\n", "[order]"},
      {"section names are case-sensitive", "[ORDER]\n1 = A\n[flag]\n1 = 1\n", "[order]"},
      {"a position that is a word", "[order]\nfirst = A\n[flag]\nfirst = 1\n", "first"},
      {"a position with a fraction", "[order]\n1.5 = A\n[flag]\n1.5 = 1\n", "1.5"},
      {"a sign without digits", "[order]\n- = A\n[flag]\n- = 1\n", "-"},
      {"a position that is only disabled still has to be a number", "[order]\n1 = A\nx = B\n[flag]\n1 = 1\n",
       "x"},
      {"order with keys but no flag section", "[order]\n1 = A\n", "[flag]"},
      {"a key line before any section, in both readings", "1 = A\n[order]\n1 = A\n[flag]\n1 = 1\n", "CP949"},
      {"a repeated key, in both readings", "[order]\n1 = A\n1 = B\n[flag]\n1 = 1\n", "CP949"},
      {"a repeated section, in both readings", "[order]\n1 = A\n[order]\n[flag]\n1 = 1\n", "CP949"},
      {"a line of no known form", "[order]\njust words\n[flag]\n", "CP949"},
      // C9 41 is neither UTF-8 nor a code page 949 character: the second
      // reading must fail instead of substituting a replacement character.
      {"bytes that are neither UTF-8 nor code page 949", "[order]\n1 = \xC9\x41\n[flag]\n1 = 1\n", "CP949"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModListResult result = parse(c.bytes);
    EXPECT_FALSE(result.ok());
    // A failed parse hands out no partial list, so the names read before the bad line must not
    // show up.
    EXPECT_TRUE(result.mods.empty());
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("config.ini"), std::string::npos) << result.error;
  }
}

// "[order]\n1 = 모드\n2 = 똠방각하\n[flag]\n1 = 1\n2 = 1\n" in code page 949.
// 똠 (8C 63) lies in Microsoft's extension of the code page, which plain
// EUC-KR and IBM's table lack.
constexpr char kCp949List[] =
    "[order]\r\n1 = \xB8\xF0\xB5\xE5\r\n2 = \x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF\r\n[flag]\r\n1 = 1\r\n2 = 1\r\n";

// The first name starts with B8, which in UTF-8 can only continue a character and not begin one.
// The first reading therefore has to fail, and the names come back converted to UTF-8.
TEST(ActiveModList, ACodePage949ListIsReadTheSecondTime) {
  ModListResult result = parse(kCp949List);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.encoding, ModListEncoding::Cp949);
  EXPECT_EQ(result.mods, (Mods{"모드", "똠방각하"}));
}

TEST(ActiveModList, AUtf8ListWithKoreanNamesIsReadTheFirstTime) {
  ModListResult result = parse("[order]\n1 = 모드\n[flag]\n1 = 1\n");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.encoding, ModListEncoding::Utf8);
  EXPECT_EQ(result.mods, (Mods{"모드"}));
}

// Unless the mark is dropped, its three bytes stand in front of "[order]" and the first line is no
// section header.
TEST(ActiveModList, Utf8ByteOrderMarkDoesNotFailTheList) {
  ModListResult result = parse("\xEF\xBB\xBF[order]\r\n1 = 모드\r\n[flag]\r\n1 = 1\r\n");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.encoding, ModListEncoding::Utf8);
  EXPECT_EQ(result.mods, (Mods{"모드"}));
}

// With the first mark gone the second still stands before "[order]", so the list fails as a whole.
TEST(ActiveModList, OnlyOneByteOrderMarkIsDropped) {
  EXPECT_FALSE(parse("\xEF\xBB\xBF\xEF\xBB\xBF[order]\n1 = A\n[flag]\n1 = 1\n").ok());
}

TEST(ActiveModList, ReadsTheFileOnDisk) {
  TempFolder dir;
  std::string file = (dir.path() / u8"config.ini").string();
  // Written as raw code page 949 bytes, so the fallback to the second reading is covered for files
  // too.
  write_file(io::path_from_utf8(file), kCp949List);
  ModListResult result = read_active_mod_list(file);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.mods, (Mods{"모드", "똠방각하"}));
}

TEST(ActiveModList, AMissingFileFailsAndNamesIt) {
  TempFolder dir;
  // The inner config folder is not created, so opening fails. The error has to hold the full path
  // that was asked for, not just the file name.
  std::string file = (dir.path() / u8"config" / u8"config.ini").string();
  ModListResult result = read_active_mod_list(file);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find(file), std::string::npos) << result.error;
}

// Conversion is all or nothing in its return value: A2 E8 maps to no character, and a lead byte C7
// at the end lacks its second byte. Both give false even though readable text comes before them.
TEST(Cp949, ConvertsAndStopsAtUnmappableBytes) {
  std::string utf8;
  ASSERT_TRUE(cp949_to_utf8("\xC7\xD1\xB1\xDB abc", utf8));
  EXPECT_EQ(utf8, "한글 abc");
  EXPECT_FALSE(cp949_to_utf8("ok \xA2\xE8", utf8));
  EXPECT_FALSE(cp949_to_utf8("truncated \xC7", utf8));
}

// One optional sign followed by at least one ASCII digit, and nothing else. The last refused entry
// is a full-width digit one, which looks like a digit but is several bytes long in UTF-8.
TEST(Positions, WholeNumbersOnly) {
  for (const char* yes : {"0", "7", "-3", "+12", "007", "-0"}) EXPECT_TRUE(is_position(yes)) << yes;
  for (const char* no : {"", "+", "-", "1.0", "1e3", " 1", "--1", "x", "１"})
    EXPECT_FALSE(is_position(no)) << no;
}

TEST(Positions, CompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    // The exact result expected, not just its sign: -1, 0 or 1.
    int order;
  };
  const Case cases[] = {
      {"2", "10", -1}, {"-1", "0", -1}, {"-10", "-2", -1}, {"0", "-0", 0},
      {"+00", "0", 0}, {"007", "7", 0}, {"-5", "3", -1},   {"100000000000000000000", "99", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(compare_positions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the arguments must negate the result, which a sort relies on. For 2 and 10 the
    // first call gives -1 and this one 1.
    EXPECT_EQ(compare_positions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

// Separators of both kinds are refused on every platform, and so are the names "." and "..", which
// would lead to the folder itself or its parent. Three dots are an ordinary name, and a colon
// alone does not disqualify one.
TEST(PlainFolderNames, OnlyNamesDirectlyInsideTheModsFolder) {
  for (const char* yes : {"Mod", "모드 이름", "a.b", "...", " x", "mod:1"})
    EXPECT_TRUE(is_plain_folder_name(yes)) << yes;
  for (const char* no : {"", ".", "..", "a/b", "/abs", "a\\b", "C:\\x", "x|y", "../up"}) {
    EXPECT_FALSE(is_plain_folder_name(no)) << no;
  }
  // The explicit length is needed: built from the pointer alone, the view would end at the zero
  // byte and hold just "A", an acceptable name.
  EXPECT_FALSE(is_plain_folder_name(std::string_view("A\0x", 3)));
}

}  // namespace
}  // namespace zavrin::test
