/*
 * Turns the bytes of a data file into a document or a placed error. A file's path is examined and
 * read first, and a read failure becomes an error without line or column. The bytes then lose a
 * leading byte-order mark and go to the one-scan parse. If that gives up, its outcome is dropped,
 * the UTF-8 is checked in full, and the separate passes give the final answer. That check must
 * come before the passes, which rely on valid UTF-8.
 */
#include "engine/load.h"

#include <exception>
#include <filesystem>
#include <new>

#include "engine/comment_removal.h"
#include "engine/json_parser.h"
#include "engine/lenient_paths.h"
#include "engine/position_map.h"
#include "engine/source_text.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/path_text.h"

namespace zavrin {
namespace {

LoadResult load_failure(ReadErrorKind kind, std::string message, std::string_view text, std::size_t offset) {
  LoadResult result;
  result.error = ReadError::at(kind, std::move(message), text, offset);
  return result;
}

// A failure without a place in the text.
LoadResult load_failure(ReadErrorKind kind, std::string message) {
  LoadResult result;
  result.error = ReadError{kind, std::move(message), 0, 0, {}};
  return result;
}

// Kinds that return inside the switch have their own message; CannotRead and None leave it for the
// general one below.
LoadResult file_failure(const io::FileError& error) {
  switch (error.kind) {
    case io::FileErrorKind::NotFound:
      return load_failure(ReadErrorKind::NotFound, std::string(kFileNotFoundText));
    case io::FileErrorKind::IsDirectory:
      return load_failure(ReadErrorKind::NotRegularFile, std::string(kDirectoryText));
    case io::FileErrorKind::NotRegularFile:
      return load_failure(ReadErrorKind::NotRegularFile, std::string(kNotRegularFileText));
    case io::FileErrorKind::CannotOpen: {
      LoadResult result =
          load_failure(ReadErrorKind::Unreadable, std::string(kCannotOpenPrefix) + error.reason());
      // korean_text() builds its reason from the cause, not from the message, so the code has to
      // be carried over as well.
      result.error.cause = error.cause;
      return result;
    }
    case io::FileErrorKind::OutOfMemory:
      return load_failure(ReadErrorKind::TooLarge, std::string(kOutOfMemoryText));
    case io::FileErrorKind::CannotRead:
    case io::FileErrorKind::None:
      break;
  }
  LoadResult result = load_failure(ReadErrorKind::Unreadable, std::string(kCannotReadText));
  result.error.cause = error.cause;
  return result;
}

}  // namespace

namespace lenient {

LoadResult by_passes(std::string_view valid_utf8) {
  // The views may refer to these storage strings, so they live until the parse and the placing of
  // an error are done.
  std::string unified_storage;
  std::string_view unified = unify_line_ends(valid_utf8, unified_storage);
  std::string without_comments_storage;
  PositionMap comment_cuts;
  std::string_view without_comments =
      run_text_pass(unified, TextPass::Comments, without_comments_storage, comment_cuts);
  std::string cleaned_storage;
  PositionMap comma_cuts;
  std::string_view cleaned =
      run_text_pass(without_comments, TextPass::TrailingCommas, cleaned_storage, comma_cuts);

  ParseOutcome outcome = parse_valid_utf8(cleaned, ParseOptions{ReadMode::Lenient, false});
  if (!outcome.ok()) {
    // The cuts are undone last pass first. With a comma of 1 byte cut at 5 and a comment of 8
    // bytes cut at 6, offset 5 becomes 6 and then 14; the other order would stop at 6.
    std::size_t offset = comment_cuts.to_source(comma_cuts.to_source(outcome.offset));
    return load_failure(outcome.kind, std::move(outcome.message), unified, offset);
  }
  LoadResult result;
  result.document = std::move(outcome.value);
  return result;
}

// Leaves `document` untouched on failure, and the parser's message and offset are discarded.
bool in_one_scan(std::string_view bytes, Value& document) {
  ParseOutcome outcome = parse_valid_utf8(bytes, ParseOptions{ReadMode::Lenient, true, true});
  if (!outcome.ok()) return false;
  document = std::move(outcome.value);
  return true;
}

}  // namespace lenient

LoadResult load_lenient_bytes(std::string_view bytes) {
  try {
    // substr clamps to the size, so input shorter than the mark is fine. Later offsets count from
    // after the mark, which therefore takes no column.
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    // Nearly every data file reads in one scan, which checks the UTF-8 on
    // its way; the passes are the rule, and they decide whenever the scan
    // meets anything unusual, errors and invalid UTF-8 included.
    LoadResult result;
    if (lenient::in_one_scan(bytes, result.document)) return result;
    if (std::size_t bad = first_invalid_utf8(bytes); bad != bytes.size())
      return load_failure(ReadErrorKind::InvalidUtf8, std::string(kInvalidUtf8Text), bytes, bad);
    return lenient::by_passes(bytes);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler has to stand first to give the fixed
    // message.
    return load_failure(ReadErrorKind::TooLarge, std::string(kOutOfMemoryText));
  } catch (const std::exception& e) {
    return load_failure(ReadErrorKind::TooLarge, std::string("Cannot load: ") + e.what());
  }
}

LoadResult safe_load_json(const std::string& file_path) {
  try {
    const std::filesystem::path path = io::path_from_utf8(file_path);
    // Asked before the reading: a path that cannot even be examined (a
    // folder on the way that may not be searched) is as good as missing.
    if (!io::something_exists(path))
      return load_failure(ReadErrorKind::NotFound, std::string(kFileNotFoundText));
    // A file that vanishes after the check above is still reported, through file.error.
    io::FileBytes file = io::read_file(path);
    if (!file.ok()) return file_failure(file.error);
    return load_lenient_bytes(file.bytes);
  } catch (const std::exception& e) {
    // load_lenient_bytes handles its own exceptions, so what arrives here comes from the path or
    // the reading.
    return load_failure(ReadErrorKind::TooLarge, std::string("Cannot load file: ") + e.what());
  }
}

}  // namespace zavrin
