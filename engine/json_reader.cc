#include "engine/json_reader.h"

#include <exception>
#include <new>

#include "engine/json_parser.h"
#include "engine/source_text.h"
#include "io/korean_error.h"

namespace zavrin {
namespace {

ReadResult read_failure(ReadErrorKind kind, std::string message, std::string_view text, std::size_t offset) {
  ReadResult result;
  result.error = ReadError::at(kind, std::move(message), text, offset);
  return result;
}

ReadResult parse_checked(std::string_view text, ReadMode mode) {
  ParseOutcome outcome = parse_valid_utf8(text, ParseOptions{mode, false});
  if (!outcome.ok()) return read_failure(outcome.kind, std::move(outcome.message), text, outcome.offset);
  ReadResult result;
  // The settings file is rewritten in place after every analysis and every
  // change of a selection: on the heap, whatever is replaced is freed,
  // where a document would keep it until it goes.
  result.value = mode == ReadMode::Strict ? outcome.value.clone() : std::move(outcome.value);
  return result;
}

// The document did not fit: placed at the start, as every strict error has
// a place.
ReadResult too_large(std::string message) {
  ReadResult result;
  result.error = ReadError{ReadErrorKind::TooLarge, std::move(message), 1, 1, {}};
  return result;
}

// Checks the UTF-8 of `bytes`, then reads them with `read`; a failure to
// allocate or any other exception becomes an unreadable result, so that
// nothing escapes to the caller.
template <typename Read>
ReadResult read_guarded(std::string_view bytes, Read read) {
  try {
    if (std::size_t bad = first_invalid_utf8(bytes); bad != bytes.size())
      return read_failure(ReadErrorKind::InvalidUtf8, std::string(kInvalidUtf8Text), bytes, bad);
    return read();
  } catch (const std::bad_alloc&) {
    return too_large("Out of memory while reading");
  } catch (const std::exception& e) {
    return too_large(std::string("Cannot read: ") + e.what());
  }
}

}  // namespace

ReadError ReadError::at(ReadErrorKind kind, std::string message, std::string_view text, std::size_t offset) {
  const SourcePosition position = locate(text, offset);
  return ReadError{kind, std::move(message), position.line, position.column, {}};
}

std::string ReadError::text() const {
  if (line == 0) return message;
  return message + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::string ReadError::korean_text() const {
  std::string text;
  switch (kind) {
    case ReadErrorKind::None:
      return text;
    case ReadErrorKind::NotFound:
      text = "파일이 없습니다";
      break;
    case ReadErrorKind::NotRegularFile:
      text = "일반 파일이 아닙니다";
      break;
    case ReadErrorKind::Unreadable:
      if (cause) return "파일을 읽을 수 없습니다: " + io::korean_error_text(cause);
      text = "파일을 읽을 수 없습니다";
      break;
    case ReadErrorKind::InvalidUtf8:
      text = "UTF-8 텍스트가 아닙니다";
      break;
    case ReadErrorKind::Syntax:
      text = "JSON 형식이 아닙니다";
      break;
    case ReadErrorKind::TooDeep:
      text = "너무 깊이 중첩되어 있습니다";
      break;
    case ReadErrorKind::TooLarge:
      text = "메모리가 부족합니다";
      break;
  }
  if (line != 0) text += ": " + std::to_string(line) + "번째 줄 " + std::to_string(column) + "번째 열";
  return text + " (" + message + ")";
}

ReadResult parse_json(std::string_view text, ReadMode mode) {
  return read_guarded(text, [&] { return parse_checked(text, mode); });
}

ReadResult read_strict_bytes(std::string_view bytes) {
  return read_guarded(bytes, [&] {
    // The settings file is written without a byte-order mark; one in front
    // means some other tool has rewritten it.
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      return read_failure(ReadErrorKind::Syntax, std::string(kByteOrderMarkText), bytes, 0);
    }
    std::string unified_storage;
    std::string_view unified = unify_line_ends(bytes, unified_storage);
    return parse_checked(unified, ReadMode::Strict);
  });
}

}  // namespace zavrin
