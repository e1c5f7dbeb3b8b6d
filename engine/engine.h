// The analysis engine as the layers above it see it: every operation they
// call, as a static member of one class. The engine keeps no state, so each
// member only hands its call on to the unit that does the work; the units'
// own tests call those directly.
//
// The types the operations take and give (Value, LoadResult, ReadResult,
// DiffOptions, DiffResult, ChangeLogEntry) come with this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

class ZavrinAnalyzerEngine {
 public:
  ZavrinAnalyzerEngine() = delete;

  // ---- reading ---------------------------------------------------------------

  // A game data file, read leniently (engine/load.h).
  static LoadResult safe_load_json(const std::string& file_path) { return zavrin::safe_load_json(file_path); }
  // The same pipeline on bytes already in memory.
  static LoadResult load_lenient_bytes(std::string_view bytes) { return zavrin::load_lenient_bytes(bytes); }
  // The first of the passes that make hand-edited text JSON.
  static std::string remove_comments(std::string_view text) { return zavrin::remove_comments(text); }
  // The bytes of the merge settings file, read strictly (engine/json_reader.h).
  static ReadResult read_strict_bytes(std::string_view bytes) { return zavrin::read_strict_bytes(bytes); }

  // ---- where a data file belongs -----------------------------------------

  static std::string get_standard_rel_path(const std::string& root_dir, const std::string& file_name,
                                           const std::string& mod_root) {
    return zavrin::get_standard_rel_path(root_dir, file_name, mod_root);
  }

  // ---- the diff-merge ------------------------------------------------------

  static DiffResult deep_diff_merge(Value& base, const Value& mod, const DiffOptions& options,
                                    std::string_view route = {}) {
    return zavrin::deep_diff_merge(base, mod, options, route);
  }
  static std::optional<std::string> get_identifier(const Value& item) { return zavrin::get_identifier(item); }
  static Value normalize_for_compare(const Value& value) { return zavrin::normalize_for_compare(value); }

  // ---- writing and display texts (engine/json_writer.h, engine/text_form.h) --

  static std::string file_text(const Value& value) { return zavrin::file_text(value); }
  static std::string pretty_text(const Value& value) { return zavrin::pretty_text(value); }
  static std::string plain_text(const Value& value) { return zavrin::plain_text(value); }
  static std::string quoted_text(const Value& value) { return zavrin::quoted_text(value); }
};

}  // namespace zavrin
