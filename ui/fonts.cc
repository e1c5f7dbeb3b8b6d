#include "ui/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <initializer_list>

namespace zavrin::ui {
namespace {

std::string first_installed(const std::vector<std::string>& installed,
                            std::initializer_list<const char*> wanted) {
  for (const char* family : wanted) {
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return family;
  }
  return *wanted.begin();
}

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

FontFamilies choose_font_families(const std::vector<std::string>& installed) {
  FontFamilies families;
  families.text = first_installed(installed, {kPreferredTextFamily, "NanumGothic", "Noto Sans CJK KR",
                                              "Noto Sans KR", "UnDotum", "Baekmuk Gulim"});
  families.mono = first_installed(installed, {kPreferredMonoFamily, "NanumGothicCoding",
                                              "Noto Sans Mono CJK KR", "D2Coding", "DejaVu Sans Mono"});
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
