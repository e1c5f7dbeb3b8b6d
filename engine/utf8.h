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

// What leaves the program must be UTF-8 in the strict sense, but a string
// can hold two things UTF-8 cannot carry: a lone surrogate (read from a
// \ud800 escape, held in the generalised form) and a byte that starts no
// character (a file name's byte in another encoding, taken over from the
// command line). Both go out as the six characters of a JSON \u escape:
// the surrogate as itself, the byte 0xXY as \udcXY, the code point that
// readers which keep such bytes (Python's surrogateescape) give it. The
// JSON writer and every printed text line share this one escape.

namespace detail {
// The full decode behind step_for_output.
std::size_t step_for_output_decoded(std::string_view text, std::size_t pos, char32_t& escape);
}  // namespace detail

// Steps over the character at text[pos]: returns its length in bytes and
// sets `escape` to the code unit it goes out as when UTF-8 cannot carry it,
// or to 0 when its bytes can be written as they are.
//
// Data tables are ASCII and Hangul almost throughout, and the writer calls
// this for every non-ASCII character of every string: well-formed two- and
// three-byte characters outside the surrogates' range take the short way.
inline std::size_t step_for_output(std::string_view text, std::size_t pos, char32_t& escape) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned lead = p[0];
  escape = 0;
  if (lead < 0x80) return 1;
  // E1..EF: three bytes, no overlong form; after ED only 80..9F, since
  // A0..BF would make a surrogate.
  if (lead - 0xE1u <= 0xEFu - 0xE1u && left >= 3) {
    const unsigned second = p[1];
    const unsigned highest_second = lead == 0xED ? 0x9Fu : 0xBFu;
    if (second >= 0x80 && second <= highest_second && (p[2] & 0xC0) == 0x80) return 3;
  }
  if (lead - 0xC2u <= 0xDFu - 0xC2u && left >= 2 && (p[1] & 0xC0) == 0x80) return 2;
  return detail::step_for_output_decoded(text, pos, escape);
}

// Appends "\u" and the four lowercase hexadecimal digits of `unit` (at
// most 0xFFFF).
void append_u_escape(std::string& out, char32_t unit);

// `text` with everything UTF-8 cannot carry written as its \u escape and
// every other byte as it is: the form of a text line on standard output or
// standard error. Messages, routes and keys stay as they are in memory.
std::string escape_unencodable(std::string_view text);

}  // namespace zavrin::utf8
