// The two one-line display forms of a value used in change messages and
// identifiers.
#pragma once

#include <string>

#include "engine/value.h"

namespace zavrin {

// Strings as themselves; integers in decimal; reals as format_real except
// "nan", "inf", "-inf"; True / False / None; containers as
// "[a, b]" / "{'k': v}" with their parts in quoted form.
std::string plain_text(const Value& value);
// The same, appended to `out` (change messages are assembled in one buffer).
void append_plain_text(std::string& out, const Value& value);

// Strings quoted and escaped (single quotes, or double quotes when the text
// holds a single quote and no double quote); everything else as plain_text.
std::string quoted_text(const Value& value);

}  // namespace zavrin
