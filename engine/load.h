// Loading hand-edited game data files: the lenient pipeline.
#pragma once

#include <string>
#include <string_view>

#include "engine/json_reader.h"
#include "engine/value.h"

namespace zavrin {

// The result of loading one file. On success `error` is empty and `document`
// holds the value (a file holding only `null` gives a null document). On
// failure `error` says what went wrong (for parse errors with line and
// column, counted in the file as read) and `document` is null.
struct LoadResult {
  Value document;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The lenient pipeline on bytes in memory: drop one UTF-8 byte-order mark,
// check UTF-8, CR LF / CR to LF, remove comments, remove trailing commas,
// parse in lenient mode. Error positions refer to the text before comment
// removal.
LoadResult load_lenient_bytes(std::string_view bytes);

// Reads the file at `file_path` and runs load_lenient_bytes on it.
// Nothing at the path gives the error "File not found".
LoadResult safe_load_json(const std::string& file_path);

}  // namespace zavrin
