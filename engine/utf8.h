// Code-point level helpers over the generalised UTF-8 that strings are held
// in (see value.h), and the white-space set that trimming, line-comment ends
// and trailing-comma removal agree on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zavrin::utf8 {

// Marks a decoding failure in `decode`.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point starting at text[pos] and advances pos past it.
// Accepts the generalised form (surrogates encoded in three bytes); rejects
// overlong forms, code points above U+10FFFF and truncated sequences, for
// which it returns kInvalid and advances pos by one byte.
char32_t decode(std::string_view text, std::size_t& pos);

// Appends the (generalised) UTF-8 encoding of `cp` (cp <= 0x10FFFF).
void append(std::string& out, char32_t cp);

// True when `bytes` is valid UTF-8 in the strict sense of a file on disk:
// no surrogates, no overlong forms, nothing above U+10FFFF.
bool is_valid_file_utf8(std::string_view bytes);

inline bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// The white-space set: U+0009..U+000D, U+001C..U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t cp);

// Length in bytes of the white-space code point at text[pos], or 0.
std::size_t white_space_length(std::string_view text, std::size_t pos);

// Removes white space at both ends.
std::string_view trim(std::string_view text);

// Number of code points in `text` (each invalid byte counts as one).
std::size_t count_code_points(std::string_view text);

}  // namespace zavrin::utf8
