// The registry after an analysis as one JSON document, for `--report`:
//
//   {"mods": [{"mod_name": ..., "files": [f_id, ...]}, ...],
//    "files": [{"f_id", "mod", "rel", "path", "checked_state", "status", "tag",
//               "changes": [{"type", "msg", "change_key", "old_val", "new_val",
//                            "selected"}, ...]}, ...]}
//
// Members in exactly that order; mods in load order, files in registry order.
// The text is the written layout of every file the system writes (4-space
// indent, CR LF, no final line break), on standard output too.
#pragma once

#include <string>

#include "engine/value.h"
#include "runs/registry.h"

namespace zavrin::cli {

Value registry_report(const Registry& registry);

std::string registry_report_text(const Registry& registry);

}  // namespace zavrin::cli
