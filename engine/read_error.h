// Why a document could not be read, as data: a kind a caller can switch on,
// the message, and the place in the text as numbers. The text for a person
// is made from it only where it is shown (ReadError::text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace zavrin {

enum class ReadErrorKind {
  None,
  NotFound,        // no file at the path
  NotRegularFile,  // a folder, a pipe or a device where the file should be
  Unreadable,      // the file is there but could not be opened or read
  InvalidUtf8,     // the bytes are not UTF-8
  Syntax,          // not JSON (in the reading mode asked for)
  TooDeep,         // nested deeper than kMaxNesting levels
  TooLarge,        // the document does not fit in memory
};

// The fixed messages; `message` holds exactly one of these where a kind has
// one.
inline constexpr std::string_view kFileNotFoundText = "File not found";
inline constexpr std::string_view kDirectoryText = "Cannot read file: it is a directory";
inline constexpr std::string_view kNotRegularFileText = "Cannot read file: it is not a regular file";
inline constexpr std::string_view kCannotOpenPrefix = "Cannot open file: ";  // then the system's reason
inline constexpr std::string_view kCannotReadText = "Cannot read file";
inline constexpr std::string_view kInvalidUtf8Text = "Invalid UTF-8";
inline constexpr std::string_view kOutOfMemoryText = "Out of memory while loading";
inline constexpr std::string_view kByteOrderMarkText = "Unexpected byte-order mark at the start of the file";

struct ReadError {
  ReadErrorKind kind = ReadErrorKind::None;
  std::string message;  // what is wrong, without the place
  // 1-based; 0 when the error has no place in the text (the file could not
  // be read at all).
  std::size_t line = 0;
  std::size_t column = 0;  // 1-based, in code points; 0 with `line`
  // The system's reason when the file could not be opened or read.
  std::error_code cause;

  // The error of that kind at byte `offset` of `text`, placed in lines and
  // columns as every reader places its errors.
  static ReadError at(ReadErrorKind kind, std::string message, std::string_view text, std::size_t offset);

  // "message (line L, column C)", or the message alone when there is no
  // place: the text of the command line's English lines.
  std::string text() const;
  // The text for the messages the user reads: the kind in Korean, the
  // place, and the reader's own message in parentheses, as in
  // "JSON 형식이 아닙니다: 3번째 줄 5번째 열 (Expecting value)"; a file that
  // could not be opened gives the system's reason in Korean instead.
  std::string korean_text() const;
};

}  // namespace zavrin
