// The fixed parts of the HTML report: its style sheet and its one script.
// Neither holds anything from the data; the script reads the page's data
// block (a JSON text) and builds the rows of a section only when the
// section is unfolded, so that a report of thousands of files opens at once.
#pragma once

#include <string_view>

namespace zavrin::cli {

extern const std::string_view kReportStyle;
// Lines end in "\n" only, as the browser sees them after reading the page
// (it turns CR LF into LF before it hashes a script for the page's policy).
extern const std::string_view kReportScript;

}  // namespace zavrin::cli
