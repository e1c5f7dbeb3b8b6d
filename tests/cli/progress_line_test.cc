#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zavrin::test {
namespace {

using namespace cli;

std::string drawn(bool enabled, std::size_t width, std::size_t done, std::size_t total,
                  const std::string& text) {
  std::FILE* out = std::tmpfile();
  {
    ProgressLine line(out, enabled, width);
    line.update(done, total, text);
  }  // the destructor clears the line
  std::rewind(out);
  std::string bytes;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) bytes.push_back(static_cast<char>(c));
  std::fclose(out);
  return bytes;
}

TEST(FitToColumns, WideCharactersTakeTwoColumnsAndAreNeverCut) {
  struct Case {
    const char* text;
    std::size_t columns;
    const char* fitted;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"분석 중: a", 5, "분석 "},
      {"분석", 3, "분"},  // the second syllable would need columns 3 and 4
      {"ｆｕｌｌ", 4, "ｆｕ"},
      {"a\tb\nc", 5, "a b c"},  // control characters would move the cursor
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fit_to_columns(c.text, c.columns), c.fitted);
  }
}

TEST(ProgressLine, RedrawsInPlaceAndClearsAtTheEnd) {
  EXPECT_EQ(drawn(true, 80, 3, 10, "분석 중: a.json"), "\r3/10 분석 중: a.json\x1b[K\r\x1b[K");
  // Cut to one column less than the terminal, so the line never wraps.
  EXPECT_EQ(drawn(true, 8, 3, 10, "abcdef"), "\r3/10 ab\x1b[K\r\x1b[K");
}

TEST(ProgressLine, DrawsNothingWhenNotATerminal) { EXPECT_EQ(drawn(false, 80, 3, 10, "text"), ""); }

}  // namespace
}  // namespace zavrin::test
