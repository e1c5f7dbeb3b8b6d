// The fonts as Windows (GDI, which Tk draws with there) knows them.
//
// First: windows.h defines a MONO_FONT of its own.
#include "ui/fonts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

namespace zavrin::ui {
namespace {

std::string utf8_of(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

int CALLBACK note_family(const LOGFONTW* font, const TEXTMETRICW* /*metrics*/, DWORD /*type*/, LPARAM found) {
  // Vertical variants ("@Gulim") are the same faces turned on their side.
  if (font->lfFaceName[0] != L'@') {
    reinterpret_cast<std::vector<std::string>*>(found)->push_back(utf8_of(font->lfFaceName));
  }
  return 1;
}

}  // namespace

std::vector<std::string> hangul_font_families() {
  std::vector<std::string> families;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return families;
  LOGFONTW wanted{};
  wanted.lfCharSet = HANGUL_CHARSET;
  EnumFontFamiliesExW(screen, &wanted, note_family, reinterpret_cast<LPARAM>(&families), 0);
  ReleaseDC(nullptr, screen);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

void draw_stand_ins_unhinted(const FontFamilies& /*families*/) {}

}  // namespace zavrin::ui
