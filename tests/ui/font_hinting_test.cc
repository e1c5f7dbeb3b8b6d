// How the window's stand-in fonts are drawn on X11, where fontconfig
// decides it.
#include <fontconfig/fontconfig.h>

#include "ui/fonts.h"
#include "window_fixture.h"

namespace zavrin::test {
namespace {

using FontHintingTest = WindowTest;

// Debian's rules hint the Nanum fonts with their own instructions, which at
// 13 pixels cut "g", "p" and "y" short in the diff viewer and the lists.
TEST_F(FontHintingTest, StandInFontsAreDrawnUnhintedSoDescendersStayWhole) {
  open_window();
  const ui::FontFamilies families = ui::choose_font_families(tk().call_list({"font", "families"}));
  if (families.mono == ui::kPreferredMonoFamily || families.text == ui::kPreferredTextFamily) {
    GTEST_SKIP() << "the preferred fonts are installed here";
  }
  EXPECT_EQ(tk().call({"font", "actual", ui::kMonoFont, "-family"}), families.mono);
  for (const std::string& family : {families.text, families.mono}) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, 13.0);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(font, nullptr) << family;
    FcBool hinting = FcTrue;
    EXPECT_EQ(FcPatternGetBool(font, FC_HINTING, 0, &hinting), FcResultMatch) << family;
    EXPECT_FALSE(hinting) << family;
    FcPatternDestroy(font);
    FcPatternDestroy(pattern);
  }
}

}  // namespace
}  // namespace zavrin::test
