// Small facts about source text that every reading path needs: where an
// offset lies in lines and columns, where UTF-8 first goes wrong, and the
// unification of Windows and old Mac line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zavrin {

struct SourcePosition {
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, in code points
};

// The line and column of byte `offset` in `text`. CR LF and a lone CR count
// as one line break each, so the answer is the same whether or not the line
// ends have been unified yet. An invalid byte counts as one column.
SourcePosition locate(std::string_view text, std::size_t offset);

// The offset of the first byte where `bytes` stops being valid file UTF-8
// (the rule of utf8::is_valid_file_utf8: no surrogates, no overlong forms,
// nothing above U+10FFFF), or bytes.size() when all of it is valid.
std::size_t first_invalid_utf8(std::string_view bytes);

// CR LF pairs and lone CRs become LF. Returns `text` itself when it holds no
// CR; otherwise the unified text, built in `storage`.
std::string_view unify_line_ends(std::string_view text, std::string& storage);

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace zavrin
