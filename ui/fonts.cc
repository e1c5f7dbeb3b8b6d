#include "ui/fonts.h"

#include <algorithm>
#include <initializer_list>

namespace zavrin::ui {
namespace {

bool is_installed(const std::vector<std::string>& installed, const std::string& family) {
  return std::find(installed.begin(), installed.end(), family) != installed.end();
}

std::string first_installed(const std::vector<std::string>& installed,
                            std::initializer_list<const char*> wanted) {
  for (const char* family : wanted) {
    if (is_installed(installed, family)) return family;
  }
  return {};
}

}  // namespace

FontFamilies choose_font_families(const std::vector<std::string>& installed,
                                  const std::function<std::vector<std::string>()>& hangul) {
  FontFamilies families;
  // A Korean Windows lists its fonts under their Korean names ("맑은 고딕"),
  // which name the same face. Then Windows' older Korean faces, then those
  // of the Linux distributions.
  families.text = first_installed(
      installed, {kPreferredTextFamily, "맑은 고딕", "Gulim", "굴림", "Dotum", "돋움", "NanumGothic",
                  "Noto Sans CJK KR", "Noto Sans KR", "UnDotum", "Baekmuk Gulim"});
  if (families.text.empty() && hangul) {
    for (const std::string& family : hangul()) {
      if (is_installed(installed, family)) {
        families.text = family;
        break;
      }
    }
  }
  if (families.text.empty()) families.text = kPreferredTextFamily;
  families.mono =
      first_installed(installed, {kPreferredMonoFamily, "D2Coding", "GulimChe", "굴림체", "NanumGothicCoding",
                                  "Noto Sans Mono CJK KR", "DejaVu Sans Mono", "Courier New"});
  if (families.mono.empty()) families.mono = kPreferredMonoFamily;
  return families;
}

}  // namespace zavrin::ui
