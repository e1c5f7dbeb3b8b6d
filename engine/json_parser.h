// The one JSON parser behind both reading modes (see json_reader.h for the
// modes and load.h for the lenient pipeline around it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/json_reader.h"
#include "engine/value.h"

namespace zavrin {

struct ParseOptions {
  ReadMode mode = ReadMode::Lenient;
  // The lenient pipeline's one-scan path: comments between tokens and a
  // trailing comma (after blanks and comments) before its closing bracket
  // are taken in stride, as if the comment and trailing-comma passes had
  // run. Only these plain cases are taken; on any error the caller runs the
  // real passes and parses again, so the two paths agree on every document
  // this one accepts.
  bool extras_between_tokens = false;
  // The text has not been checked for UTF-8 yet: the parser checks what it
  // steps over without a closer look (the raw runs of strings and the
  // bodies of comments) and fails on the first invalid sequence. Everything
  // else it accepts is ASCII, so a document it reads came from valid text.
  // The failure's message and offset are not meant for the user; the caller
  // checks the whole text itself then.
  bool check_utf8 = false;
};

struct ParseOutcome {
  Value value;                               // a document (see value.h): its top owns the arena it is held in
  ReadErrorKind kind = ReadErrorKind::None;  // when !ok(): Syntax, InvalidUtf8 or TooDeep
  std::string message;                       // when !ok: what is wrong
  std::size_t offset = 0;                    // when !ok: byte offset in the parsed text

  bool ok() const { return kind == ReadErrorKind::None; }
};

// Parses `text`, which the caller has already checked to be valid UTF-8
// unless options.check_utf8 is set (string contents are copied without
// decoding them again). CR and CR LF
// inside strings read as LF, as after line-end unification. Throws nothing
// but std::bad_alloc (and std::length_error for a string or container of
// more than 2^32 - 1 parts). Nesting is limited to kMaxNesting and the parser
// keeps its own stack, so no input can exhaust the thread's stack.
ParseOutcome parse_valid_utf8(std::string_view text, const ParseOptions& options);

}  // namespace zavrin
