#include "ui/fonts.h"

#include <algorithm>
#include <initializer_list>

namespace zavrin::ui {
namespace {

std::string first_installed(const std::vector<std::string>& installed, std::initializer_list<const char*> wanted) {
  for (const char* family : wanted) {
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return family;
  }
  return *wanted.begin();
}

}  // namespace

FontFamilies choose_font_families(const std::vector<std::string>& installed) {
  FontFamilies families;
  families.text = first_installed(
      installed, {"Malgun Gothic", "NanumGothic", "Noto Sans CJK KR", "Noto Sans KR", "UnDotum", "Baekmuk Gulim"});
  families.mono = first_installed(installed, {"Consolas", "NanumGothicCoding", "Noto Sans Mono CJK KR",
                                              "D2Coding", "DejaVu Sans Mono"});
  return families;
}

}  // namespace zavrin::ui
