#include "settings/ini.h"

#include <unordered_set>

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

std::string_view describe_korean(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::None:
      return "오류 없음";
    case ErrorKind::NotUtf8:
      return "UTF-8 텍스트가 아닙니다";
    case ErrorKind::KeyBeforeSection:
      return "첫 구역 제목([...]) 앞에 키 줄이 있습니다";
    case ErrorKind::UnknownLine:
      return "구역 제목도, 키 줄도, 주석도 아닌 줄입니다";
    case ErrorKind::RepeatedSection:
      return "같은 구역이 두 번 나옵니다";
    case ErrorKind::RepeatedKey:
      return "같은 구역에 같은 키가 두 번 나옵니다";
  }
  return "알 수 없는 오류";
}

std::string ParseResult::korean_error_text() const {
  if (ok()) return std::string();
  return std::to_string(line) + "번째 줄: " + std::string(describe_korean(error));
}

std::string ParseResult::error_text() const {
  if (ok()) return std::string();
  return "line " + std::to_string(line) + ": " + std::string(describe(error));
}

ParseResult parse(std::string_view text) {
  if (std::size_t bad = first_invalid_byte(text); bad != std::string_view::npos) {
    return failure(ErrorKind::NotUtf8, line_of_offset(text, bad));
  }

  Document document;
  std::unordered_set<std::string> section_names;
  std::unordered_set<std::string> keys_of_section;  // folded keys of the last section
  bool in_value = false;  // the last line that counted was a key line or its continuation
  std::size_t value_indent = 0;

  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size())
      pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++line_number;

    std::string_view content = utf8::trim(line);
    // Comments do not interrupt a value that continues below them.
    if (!content.empty() && (content.front() == '#' || content.front() == ';')) continue;
    if (content.empty()) {
      if (in_value) document.sections.back().entries.back().value += '\n';
      continue;
    }

    std::size_t indent = indent_of(line);
    if (in_value && indent > value_indent) {
      std::string& value = document.sections.back().entries.back().value;
      value += '\n';
      value += content;
      continue;
    }
    value_indent = indent;

    std::size_t close = content.rfind(']');
    if (content.front() == '[' && close != std::string_view::npos && close > 0) {
      std::string name(content.substr(1, close - 1));
      if (!section_names.insert(name).second) return failure(ErrorKind::RepeatedSection, line_number);
      document.sections.push_back(Section{std::move(name), {}});
      keys_of_section.clear();
      in_value = false;
      continue;
    }
    if (document.sections.empty()) return failure(ErrorKind::KeyBeforeSection, line_number);

    std::size_t separator = content.find_first_of("=:");
    if (separator == std::string_view::npos) return failure(ErrorKind::UnknownLine, line_number);
    std::string_view key = utf8::trim(content.substr(0, separator));
    if (key.empty()) return failure(ErrorKind::UnknownLine, line_number);
    std::string folded = unicode::lower_case(key);
    if (!keys_of_section.insert(folded).second) return failure(ErrorKind::RepeatedKey, line_number);
    document.sections.back().entries.push_back(
        Entry{std::move(folded), std::string(utf8::trim(content.substr(separator + 1)))});
    in_value = true;
  }

  // Blank lines at the end of a value belong to the layout, not the value.
  for (Section& section : document.sections) {
    for (Entry& entry : section.entries) trim_right(entry.value);
  }
  ParseResult result;
  result.document = std::move(document);
  return result;
}

}  // namespace zavrin::ini
