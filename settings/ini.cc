#include "settings/ini.h"

#include <unordered_set>
#include <vector>

#include "engine/unicode_text.h"
#include "engine/utf8.h"

namespace zavrin::ini {
namespace {

// Offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t first_invalid_byte(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t start = pos;
    char32_t cp = utf8::decode(text, pos);
    if (cp == utf8::kInvalid || utf8::is_surrogate(cp)) return start;
  }
  return std::string_view::npos;
}

std::size_t line_of_offset(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
    } else if (text[i] == '\r') {
      ++line;
      if (i + 1 < offset && text[i + 1] == '\n') ++i;
    }
  }
  return line;
}

// Indentation in code points, so that a wide blank counts as one, as it does
// for the person who lined the text up.
std::size_t indent_of(std::string_view line) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (std::size_t n = utf8::white_space_length(line, pos)) {
    pos += n;
    ++count;
  }
  return count;
}

void trim_right(std::string& text) {
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (std::size_t n = utf8::white_space_length(text, pos)) {
      pos += n;
      continue;
    }
    utf8::decode(text, pos);
    end = pos;
  }
  text.resize(end);
}

ParseResult failure(ErrorKind kind, std::size_t line) {
  ParseResult result;
  result.error = kind;
  result.line = line;
  return result;
}

}  // namespace

const std::string* Section::find(std::string_view key) const {
  std::string folded = unicode::lower_case(key);
  for (const Entry& entry : entries) {
    if (entry.key == folded) return &entry.value;
  }
  return nullptr;
}

const Section* Document::find(std::string_view name) const {
  for (const Section& section : sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

std::string_view drop_bom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string_view describe(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::None:
      return "no error";
    case ErrorKind::NotUtf8:
      return "the text is not valid UTF-8";
    case ErrorKind::KeyBeforeSection:
      return "a key line comes before the first section header";
    case ErrorKind::UnknownLine:
      return "the line is neither a section header, a key line nor a comment";
    case ErrorKind::RepeatedSection:
      return "the section occurs twice";
    case ErrorKind::RepeatedKey:
      return "the key occurs twice in its section";
  }
  return "unknown error";
}

std::string ParseResult::error_text() const {
  if (ok()) return std::string();
  return "line " + std::to_string(line) + ": " + std::string(describe(error));
}

namespace {

// One reading of INI text, line by line. A line that breaks a rule either
// ends the reading (`parse`) or is left out and listed
// (`parse_readable_lines`).
class Reader {
 public:
  explicit Reader(std::vector<SkippedLine>* skipped) : skipped_(skipped) {}

  // Reads every line; false with `error` and `error_line` set when a
  // strict reading failed.
  bool read(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end;
      if (pos < text.size())
        pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
      ++line_number_;
      if (!read_line(line)) return false;
    }
    // Blank lines at the end of a value belong to the layout, not the value.
    for (Section& section : document_.sections) {
      for (Entry& entry : section.entries) trim_right(entry.value);
    }
    return true;
  }

  Document& document() { return document_; }
  ErrorKind error = ErrorKind::None;
  std::size_t error_line = 0;

 private:
  bool read_line(std::string_view line) {
    // A strict reading checks the whole text first.
    if (skipped_ != nullptr && first_invalid_byte(line) != std::string_view::npos) {
      const std::size_t indent = indent_of_prefix(line);
      if (skipping_ && indent > skipped_indent_) return skip(line, skipped_reason_, skipped_indent_, true);
      // Inside a value it takes the rest of the value's lines with it.
      const bool inside_value = in_value_ && indent > value_indent_;
      return skip(line, ErrorKind::NotUtf8, inside_value ? value_indent_ : indent);
    }
    std::string_view content = utf8::trim(line);
    // Comments do not interrupt a value that continues below them.
    if (!content.empty() && (content.front() == '#' || content.front() == ';')) return true;
    if (content.empty()) {
      if (in_value_) value() += '\n';
      return true;
    }

    std::size_t indent = indent_of(line);
    if (skipping_ && indent > skipped_indent_) return skip(line, skipped_reason_, skipped_indent_, true);
    skipping_ = false;
    if (in_value_ && indent > value_indent_) {
      value() += '\n';
      value() += content;
      return true;
    }
    value_indent_ = indent;

    std::size_t close = content.rfind(']');
    if (content.front() == '[' && close != std::string_view::npos && close > 0) {
      std::string name(content.substr(1, close - 1));
      in_value_ = false;
      const Section* earlier = document_.find(name);
      if (earlier != nullptr) {
        if (!fail_or_list(line, ErrorKind::RepeatedSection)) return false;
        current_ = static_cast<std::size_t>(earlier - document_.sections.data());
        return true;
      }
      document_.sections.push_back(Section{std::move(name), {}});
      keys_.emplace_back();
      current_ = document_.sections.size() - 1;
      return true;
    }
    if (document_.sections.empty()) return skip(line, ErrorKind::KeyBeforeSection, indent);

    std::size_t separator = content.find_first_of("=:");
    if (separator == std::string_view::npos) return skip(line, ErrorKind::UnknownLine, indent);
    std::string_view key = utf8::trim(content.substr(0, separator));
    if (key.empty()) return skip(line, ErrorKind::UnknownLine, indent);
    std::string folded = unicode::lower_case(key);
    if (!keys_[current_].insert(folded).second) return skip(line, ErrorKind::RepeatedKey, indent);
    document_.sections[current_].entries.push_back(
        Entry{std::move(folded), std::string(utf8::trim(content.substr(separator + 1)))});
    in_value_ = true;
    return true;
  }

  // A line that breaks a rule, with the lines indented deeper below it
  // (they continue it).
  bool skip(std::string_view line, ErrorKind reason, std::size_t indent, bool continuation = false) {
    if (!fail_or_list(line, reason, continuation)) return false;
    in_value_ = false;
    skipping_ = true;
    skipped_indent_ = indent;
    skipped_reason_ = reason;
    return true;
  }

  bool fail_or_list(std::string_view line, ErrorKind reason, bool continuation = false) {
    if (skipped_ == nullptr) {
      error = reason;
      error_line = line_number_;
      return false;
    }
    skipped_->push_back(SkippedLine{line_number_, reason, std::string(line), continuation});
    return true;
  }

  // The indentation of a line that is not UTF-8, counted up to its first
  // undecodable byte.
  static std::size_t indent_of_prefix(std::string_view line) {
    return indent_of(line.substr(0, first_invalid_byte(line)));
  }

  std::string& value() { return document_.sections[current_].entries.back().value; }

  std::vector<SkippedLine>* skipped_;  // null: a strict reading
  Document document_;
  std::vector<std::unordered_set<std::string>> keys_;  // folded keys of each section
  std::size_t current_ = 0;                            // the section that key lines go into
  bool in_value_ = false;  // the last line that counted was a key line or its continuation
  std::size_t value_indent_ = 0;
  bool skipping_ = false;  // the last line that counted was left out
  std::size_t skipped_indent_ = 0;
  ErrorKind skipped_reason_ = ErrorKind::None;
  std::size_t line_number_ = 0;
};

}  // namespace

ParseResult parse(std::string_view text) {
  if (std::size_t bad = first_invalid_byte(text); bad != std::string_view::npos) {
    return failure(ErrorKind::NotUtf8, line_of_offset(text, bad));
  }
  Reader reader(nullptr);
  if (!reader.read(text)) return failure(reader.error, reader.error_line);
  ParseResult result;
  result.document = std::move(reader.document());
  return result;
}

ReadableLinesResult parse_readable_lines(std::string_view text) {
  ReadableLinesResult result;
  Reader reader(&result.skipped);
  reader.read(text);
  result.document = std::move(reader.document());
  return result;
}

}  // namespace zavrin::ini
