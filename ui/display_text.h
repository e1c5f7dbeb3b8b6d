// The display text of one value in the diff viewer.
#pragma once

#include <string>
#include <string_view>

#include "engine/value.h"

namespace zavrin::ui {

// Shown for null, which stands for "absent" (an addition's old value, a
// deletion's new value) as much as for a real null.
inline constexpr std::string_view kNoDataText = "\n\n        ( 데이터 없음 / 삭제됨 )";

// null: kNoDataText; object or array: pretty text (4-blank indent, LF,
// non-ASCII as itself); string: its characters without quotes; boolean:
// "True" / "False"; number: its plain text form.
std::string format_to_pretty_json(const Value& value);

}  // namespace zavrin::ui
