// Why a document could not be read, as data: a kind a caller can switch on,
// the message, and the place in the text as numbers. The text for a person
// is made from it only where it is shown (ReadError::text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

  // "message (line L, column C)", or the message alone when there is no
  // place: the text callers show or print.
  std::string text() const;
};

}  // namespace zavrin
