// Appending a real to a growing text without a temporary string; the writer
// and the text forms share it so both lay reals out the same way.
#pragma once

#include <string>

namespace zavrin {

// Appends a finite real by the rule of format_real (shortest round-trip
// digits, positional when 1e-4 <= |x| < 1e16). Non-finite values get the
// given words.
void append_real(std::string& out, double value, const char* nan_word, const char* inf_word,
                 const char* minus_inf_word);

}  // namespace zavrin
