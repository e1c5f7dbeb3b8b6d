// Which families the window asks for, from what is installed.
#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavrin::test {
namespace {

using Families = std::vector<std::string>;

struct FontCase {
  const char* name;
  Families installed;
  Families hangul;  // what the system says draws Korean
  const char* text;
  const char* mono;
};

// The "any Hangul family" row installs none of the names the rows above it pick, so the text
// family comes from `hangul`: "HY Gothic" is in both lists and wins. In the last row "Not
// Installed" is offered but not installed, so the answer falls back to the preferred pair, Malgun
// Gothic and Consolas.
TEST(ChooseFontFamilies, PreferredThenKnownStandInsThenAnyHangulFamily) {
  const FontCase cases[] = {
      {"Windows", {"Arial", "Consolas", "Malgun Gothic", "Gulim"}, {}, "Malgun Gothic", "Consolas"},
      {"Korean Windows names", {"굴림체", "맑은 고딕"}, {}, "맑은 고딕", "굴림체"},
      {"older Windows", {"Courier New", "Gulim"}, {}, "Gulim", "Courier New"},
      {"Debian",
       {"DejaVu Sans Mono", "NanumGothic", "NanumGothicCoding"},
       {},
       "NanumGothic",
       "NanumGothicCoding"},
      {"any Hangul family",
       {"Arial", "HY Gothic", "Tahoma"},
       {"HY Gothic", "Not Installed"},
       "HY Gothic",
       "Consolas"},
      {"none that draws Korean", {"Arial"}, {"Not Installed"}, "Malgun Gothic", "Consolas"},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::FontFamilies chosen = ui::choose_font_families(c.installed, [&] { return c.hangul; });
    EXPECT_EQ(chosen.text, c.text);
    EXPECT_EQ(chosen.mono, c.mono);
  }
}

TEST(ChooseFontFamilies, AsksForTheHangulFamiliesOnlyWithoutAKnownOne) {
  bool asked = false;
  ui::choose_font_families({"NanumGothic"}, [&] {
    asked = true;
    return Families{};
  });
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace zavrin::test
