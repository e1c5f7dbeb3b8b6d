// UTF-8, as the program holds text, and UTF-16, as Windows names files and
// takes console text. Written out here rather than left to
// MultiByteToWideChar so that both directions are exact and the same under
// wine: a file name that is not valid UTF-16 (an unpaired surrogate, which
// NTFS allows) keeps its surrogate, encoded in three bytes as UTF-8 cannot
// hold it. Such text is no valid UTF-8, so the walk over a mod passes the
// name over with a warning, as it does with a name that is not UTF-8 on a
// POSIX system; and the path it came from converts back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zavrin::io::windows {

// UTF-16 to UTF-8. An unpaired surrogate becomes its three-byte form.
std::string utf8_from_wide(std::wstring_view wide);

// UTF-8 to UTF-16. The three-byte form of a surrogate becomes that
// surrogate; any other byte that is no part of a well-formed character
// (overlong, truncated, above U+10FFFF) becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

// How many leading bytes of `utf8` hold whole characters: a sequence that
// the end of the text cuts short is left out, so text written in pieces
// can be converted piece by piece.
std::size_t whole_characters(std::string_view utf8);

// True when `wide` has no unpaired surrogate.
bool is_valid_utf16(std::wstring_view wide);

}  // namespace zavrin::io::windows
