// Texts from the data placed into an HTML page. Mod names, keys and values
// are whatever the mods hold, "<script>" included, so nothing of them may
// ever reach the page as markup or code:
//   - in markup they go out with & < > " ' as character references;
//   - in the page's data blocks (<script type="application/json">, never
//     run) they go out as JSON strings in ASCII: < > &, controls and every
//     character beyond ASCII as \u escapes, so that no "</script>" or
//     "<!--" can end or change a block.
// Both write only UTF-8: a lone surrogate and a byte that starts no
// character go out as the six characters of a \u escape, as everywhere else
// the program writes.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::cli {

// `text` as HTML text or attribute value (for attributes in double quotes).
// Line breaks become character references, so the page's own line ends
// are the only raw ones.
void append_html_text(std::string& out, std::string_view text);
std::string html_text(std::string_view text);

// `text` as a JSON string literal, quotes included, safe inside a
// <script type="application/json"> element.
void append_script_json_string(std::string& out, std::string_view text);

}  // namespace zavrin::cli
