// Loading hand-edited game data files: the lenient pipeline.
#pragma once

#include <string>
#include <string_view>

#include "engine/json_reader.h"
#include "engine/value.h"

namespace zavrin {

// The result of loading one file. On success `document` holds the value (a
// file holding only `null` gives a null document). On failure `error` says
// what went wrong (for errors in the text with line and column, counted in
// the file as read; a file that could not be read has no place) and
// `document` is null.
struct LoadResult {
  Value document;
  ReadError error;  // kind None on success

  bool ok() const { return error.kind == ReadErrorKind::None; }
};

// The lenient pipeline on bytes in memory: drop one UTF-8 byte-order mark,
// check UTF-8, CR LF / CR to LF, remove comments, remove trailing commas,
// parse in lenient mode. Error positions refer to the text before comment
// removal.
LoadResult load_lenient_bytes(std::string_view bytes);

// Reads the file at `file_path` (UTF-8) and runs load_lenient_bytes on it.
// Nothing at the path (a dangling link, a path that cannot be examined)
// gives kFileNotFoundText; a folder, a pipe or a device is refused unread.
LoadResult safe_load_json(const std::string& file_path);

}  // namespace zavrin
