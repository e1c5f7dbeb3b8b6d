// The conflicts of an analysis as one JSON document, for `zavrin conflicts
// --json`:
//
//   {"conflicts": [{"path", "route",
//                   "changes": [{"mod", "type", "route", "value", "selected",
//                                "file_selected"}, ...],
//                   "winner": {"mod", "present", "value"}}, ...]}
//
// Members in exactly that order; groups in the order of their paths' first
// meeting, then of their routes'; changes with mods in load order. "value"
// of a change is the mod's value (null for a DELETE); "winner"'s "value" is
// what the merge writes at the route, null when "present" is false.
// Written in the layout of every file the system writes.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"
#include "runs/conflict_view.h"

namespace zavrin::cli {

Value conflict_report(const std::vector<ConflictView>& views);

// The same for a person: per group a heading line "path: route", one line
// per change and one for the winner.
std::string conflict_lines(const std::vector<ConflictView>& views);

}  // namespace zavrin::cli
