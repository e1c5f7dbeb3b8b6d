// The fonts as fontconfig, under Tk on X11, knows them.
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "ui/fonts.h"

namespace zavrin::ui {
namespace {

// A family name as XML character data.
std::string xml_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unhinted_rule(const std::string& family) {
  // Matched on the font fontconfig picked, after the system's own rules for
  // the family, so this assignment is the one that holds.
  return "<match target=\"font\"><test name=\"family\" qual=\"any\" compare=\"eq\"><string>" +
         xml_text(family) +
         "</string></test><edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit></match>";
}

}  // namespace

std::vector<std::string> hangul_font_families() {
  std::vector<std::string> families;
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* korean = FcLangSetCreate();
  FcLangSetAdd(korean, reinterpret_cast<const FcChar8*>("ko"));
  FcPatternAddLangSet(pattern, FC_LANG, korean);
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* fonts = FcFontList(nullptr, pattern, wanted)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        families.emplace_back(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(wanted);
  FcLangSetDestroy(korean);
  FcPatternDestroy(pattern);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

void draw_stand_ins_unhinted(const FontFamilies& families) {
  static bool done = false;  // the rules belong to the process's one configuration
  if (done) return;
  done = true;
  std::string rules;
  if (families.text != kPreferredTextFamily) rules += unhinted_rule(families.text);
  if (families.mono != kPreferredMonoFamily) rules += unhinted_rule(families.mono);
  if (rules.empty()) return;
  const std::string config = "<?xml version=\"1.0\"?><fontconfig>" + rules + "</fontconfig>";
  // Only the look is at stake: a configuration that cannot be had is left as it is.
  if (FcConfig* current = FcConfigGetCurrent()) {
    FcConfigParseAndLoadFromMemory(current, reinterpret_cast<const FcChar8*>(config.c_str()), FcFalse);
  }
}

}  // namespace zavrin::ui
