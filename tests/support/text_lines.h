// Text split into lines and joined the way the program writes its files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zavrin::test {

// The lines of `text` without their line breaks ("\n"; a last line without
// one counts too).
std::vector<std::string> lines_of(std::string_view text);

// The written layout: CR LF between lines, none after the last.
std::string crlf_lines(const std::vector<std::string>& lines);

}  // namespace zavrin::test
