// Writing values in the one layout every JSON file of the system uses:
// 4-space indent, one member or element per line, members in map order,
// no final line break, UTF-8 without byte-order mark.
#pragma once

#include <string>

#include "engine/value.h"

namespace zavrin {

enum class LineEnd { CrLf, Lf };

std::string write_json(const Value& value, LineEnd line_end);

// The bytes of a written file. Files always get CR LF, on every platform:
// they belong to a Windows game and its tools.
inline std::string file_text(const Value& value) { return write_json(value, LineEnd::CrLf); }

// The same layout with LF line breaks, for display.
inline std::string pretty_text(const Value& value) { return write_json(value, LineEnd::Lf); }

// A real in the shortest decimal form that reads back as the same double:
// positional with at least one fractional digit when 1e-4 <= |x| < 1e16
// (1.0, 0.0001, -0.0), otherwise mantissa, "e", sign and at least two
// exponent digits (1e+16, 1.5e-05). NaN and the infinities are written
// NaN, Infinity and -Infinity.
std::string format_real(double value);

}  // namespace zavrin
