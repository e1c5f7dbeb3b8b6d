// The fonts of the window. "Malgun Gothic" and "Consolas" are asked for
// first; where they are not installed (any system but Windows, or a
// Windows without them) installed families that draw Korean and a
// monospace face stand in, so that every text renders instead of falling
// back to a face without Hangul.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zavrin::ui {

// Tk's named fonts the widgets refer to.
inline constexpr const char* kMgFont = "mg_font";
inline constexpr const char* kMgFontBold = "mg_font_bold";
inline constexpr const char* kFooterFont = "mg_font_footer";
inline constexpr const char* kMonoFont = "mono_font";

inline constexpr const char* kPreferredTextFamily = "Malgun Gothic";
inline constexpr const char* kPreferredMonoFamily = "Consolas";

struct FontFamilies {
  std::string text;  // for every label, button and list
  std::string mono;  // for the diff viewer's texts
};

// Chooses from `installed` (the result of "font families"): the preferred
// family when present (on a Korean Windows also under its Korean name),
// else the first present of the known stand-ins, else for the text the
// first of the families `hangul` gives (those that draw Hangul, as the
// system tells them: hangul_font_families; asked only when needed) that is
// present, else the preferred name (Tk then substitutes on its own).
FontFamilies choose_font_families(const std::vector<std::string>& installed,
                                  const std::function<std::vector<std::string>()>& hangul = {});

// The installed font families that draw Hangul, in a fixed order: those
// that fontconfig gives for the language "ko" on X11, those with the Hangul
// character set on Windows. Empty when the system cannot say.
std::vector<std::string> hangul_font_families();

// On X11 (fontconfig), before the first of our fonts is opened: the
// stand-in families among `families` are drawn without hinting. Debian's
// fontconfig rules turn on the Nanum fonts' own hinting, which at 10 points
// on a 96 dpi screen (13 pixels) cuts the descenders of g, j, p, q and y
// short, so that "damage" reads like "damaoe". Unhinted they draw whole. The
// preferred families keep the system's settings. Once per process; nothing
// on Windows, which draws through its own font engine.
void draw_stand_ins_unhinted(const FontFamilies& families);

}  // namespace zavrin::ui
