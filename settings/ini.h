// Reading INI text: the paths file and the mod manager's list share these
// rules.
//
//  - A section header is a line whose text, blanks stripped, starts with '['
//    and has a later ']'; the name is everything between the first '[' and
//    the last ']' (anything after it is ignored). Names are case-sensitive,
//    and "DEFAULT" is a section like any other.
//  - A key line is "key = value" or "key: value", split at the first '=' or
//    ':' of the line; blanks around key and value are dropped. Keys are
//    compared without regard to letter case.
//  - Blank lines and lines whose first non-blank character is '#' or ';' are
//    skipped. There are no comments after a value.
//  - A line indented deeper than its key line continues the value: the value
//    gets a line break and the continuation's stripped text. Blank lines
//    inside a value become empty value lines; blank lines at the end of a
//    value are dropped.
//  - Values are verbatim: '%' and every other character are plain text.
//  - Lines end at LF, CR LF or a lone CR.
//
// "Blanks" are the white-space set of utf8::is_white_space; indentation is
// counted in code points.
//
// A reading fails, with the line of the first failure, on bytes that are not
// UTF-8, a key line before any section, a line of no known form, and a
// section or a key (within its section) that occurs twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin::ini {

struct Entry {
  std::string key;    // as the reader keeps it: lower-cased (unicode::lower_case)
  std::string value;  // stripped; continuation lines joined with "\n"
};

struct Section {
  std::string name;            // exactly as written between the brackets
  std::vector<Entry> entries;  // in file order

  // The value under `key`, compared without regard to case; nullptr when
  // the section has no such key.
  const std::string* find(std::string_view key) const;
};

struct Document {
  std::vector<Section> sections;  // in file order

  // The section called exactly `name`; nullptr when there is none.
  const Section* find(std::string_view name) const;
};

enum class ErrorKind {
  None,
  NotUtf8,           // the bytes are not valid UTF-8
  KeyBeforeSection,  // a non-blank, non-comment line before the first header
  UnknownLine,       // neither header, key line, comment nor continuation
  RepeatedSection,   // a section name that occurs twice
  RepeatedKey,       // a key that occurs twice in one section
};

struct ParseResult {
  Document document;                  // meaningful only when ok()
  ErrorKind error = ErrorKind::None;  // the first failure, when !ok()
  std::size_t line = 0;               // 1-based line of that failure

  bool ok() const { return error == ErrorKind::None; }

  // "line N: what is wrong", for messages and logs.
  std::string error_text() const;
};

// Parses complete INI text. The text must be UTF-8 (a reading that starts
// from another encoding converts first); a byte-order mark is not removed
// here, see drop_bom.
ParseResult parse(std::string_view text);

// A line that parse_readable_lines left out, and why.
struct SkippedLine {
  std::size_t line = 0;                // 1-based
  ErrorKind reason = ErrorKind::None;  // what parse would have failed with
  std::string text;                    // the line as written, without its line end
  // Indented below a left-out line, it went with it (`reason` is that line's).
  bool continuation = false;
};

struct ReadableLinesResult {
  Document document;
  std::vector<SkippedLine> skipped;  // in file order
};

// Parses as `parse` does, but a line that would fail the reading is left
// out and listed instead, and the reading goes on as if it were not there:
// a line with bytes that are not UTF-8, a key line before any section, a
// line of no known form, a key repeated within its section (the first one
// stays). A repeated section header is left out too; the lines below it go
// on into the section of that name met first. A left-out key line takes
// its continuation lines with it.
ReadableLinesResult parse_readable_lines(std::string_view text);

// `text` without one leading UTF-8 byte-order mark (EF BB BF), if it has one.
std::string_view drop_bom(std::string_view text);

// Short English description of an error kind.
std::string_view describe(ErrorKind kind);

}  // namespace zavrin::ini
