// The analysis engine's operations under one name, for the layers above.
// The engine keeps no state: every operation is a free function underneath.
#pragma once

#include "engine/comment_removal.h"
#include "engine/diff_merge.h"
#include "engine/identifier.h"
#include "engine/json_reader.h"
#include "engine/json_writer.h"
#include "engine/load.h"
#include "engine/rel_path.h"
#include "engine/scalar_equality.h"
#include "engine/text_form.h"
#include "engine/value.h"

namespace zavrin {

struct ZavrinAnalyzerEngine {
  static std::string get_standard_rel_path(const std::string& root_dir, const std::string& file_name,
                                           const std::string& mod_root) {
    return zavrin::get_standard_rel_path(root_dir, file_name, mod_root);
  }
  static std::string remove_comments(std::string_view text) { return zavrin::remove_comments(text); }
  static LoadResult safe_load_json(const std::string& file_path) { return zavrin::safe_load_json(file_path); }
  static DiffResult deep_diff_merge(Value& base, const Value& mod, const DiffOptions& options) {
    return zavrin::deep_diff_merge(base, mod, options);
  }
  static std::optional<std::string> get_identifier(const Value& item) { return zavrin::get_identifier(item); }
  static Value normalize_for_compare(const Value& value) { return zavrin::normalize_for_compare(value); }
};

}  // namespace zavrin
