// The INI reading rules, on any bytes, as the paths file and the mod
// manager's "config.ini" meet them.
//
// Properties:
//  - a reading that succeeds gives a document the rules could have produced
//    (section names once, folded keys once per section, values stripped)
//    and that reads back to itself when written out again by the rules;
//  - a folder read from an INI value and written into the paths file comes
//    back unchanged;
//  - the mod list of the same bytes names each enabled mod once, stripped,
//    and exactly the enabled names of "order" when the text is UTF-8;
//  - text converted from code page 949 is valid UTF-8;
//  - reading only the readable lines gives a document the rules could have
//    produced; on text that reads whole it gives the same document and
//    leaves nothing out, otherwise it lists at least one line, each with a
//    reason, in file order.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/unicode_text.h"
#include "engine/utf8.h"
#include "fuzzing/fuzz_check.h"
#include "runs/mod_list.h"
#include "settings/ini.h"
#include "settings/paths_file.h"

namespace {

using namespace zavrin;

std::vector<std::string_view> lines_of(std::string_view value) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find('\n', start);
    lines.push_back(
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

bool is_stripped(std::string_view text) { return utf8::trim(text) == text; }

// The document as INI text by the rules: keys and headers at the left edge,
// the lines of a value after the first indented below their key, an empty
// value line as an empty line.
std::string written(const ini::Document& document) {
  std::string text;
  for (const ini::Section& section : document.sections) {
    text += "[" + section.name + "]\n";
    for (const ini::Entry& entry : section.entries) {
      const std::vector<std::string_view> lines = lines_of(entry.value);
      text += entry.key + " = ";
      text += lines.front();
      text += '\n';
      for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) text += "    ";
        text += lines[i];
        text += '\n';
      }
    }
  }
  return text;
}

bool same_documents(const ini::Document& a, const ini::Document& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (std::size_t s = 0; s < a.sections.size(); ++s) {
    const ini::Section& x = a.sections[s];
    const ini::Section& y = b.sections[s];
    if (x.name != y.name || x.entries.size() != y.entries.size()) return false;
    for (std::size_t e = 0; e < x.entries.size(); ++e)
      if (x.entries[e].key != y.entries[e].key || x.entries[e].value != y.entries[e].value) return false;
  }
  return true;
}

void check_document(const ini::Document& document) {
  std::unordered_set<std::string> names;
  for (const ini::Section& section : document.sections) {
    fuzz::check(names.insert(section.name).second, "a section name occurs once");
    std::unordered_set<std::string> keys;
    for (const ini::Entry& entry : section.entries) {
      fuzz::check(keys.insert(entry.key).second, "a key occurs once in its section");
      fuzz::check(!entry.key.empty() && is_stripped(entry.key), "a key is stripped and not empty");
      fuzz::check(unicode::lower_case(entry.key) == entry.key, "a key is kept folded");
      fuzz::check(section.find(entry.key) == &entry.value, "a key finds its own value");
      fuzz::check(entry.value.find('\r') == std::string::npos, "a value holds no CR");
      const std::vector<std::string_view> lines = lines_of(entry.value);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        fuzz::check(is_stripped(lines[i]), "every line of a value is stripped");
        if (i > 0 && !lines[i].empty())
          fuzz::check(lines[i].front() != '#' && lines[i].front() != ';', "a comment line is no value line");
      }
      fuzz::check(lines.back().size() > 0 || lines.size() == 1, "a value ends in no empty line");
    }
  }

  const ini::ParseResult again = ini::parse(written(document));
  fuzz::check(again.ok(), "the document written by the rules reads");
  fuzz::check(same_documents(again.document, document), "the document written by the rules reads as itself");
}

// Each folder of the paths file from a one-line value of the document.
void check_paths_file(const ini::Document& document) {
  std::vector<std::string> folders;
  for (const ini::Section& section : document.sections)
    for (const ini::Entry& entry : section.entries)
      if (entry.value.find('\n') == std::string::npos && folders.size() < 3) folders.push_back(entry.value);
  if (folders.empty()) return;
  folders.resize(3);

  Paths paths{folders[0], folders[1], folders[2]};
  const ini::ParseResult read = ini::parse(paths_file_text(paths));
  fuzz::check(read.ok(), "the paths file reads");
  const ini::Section* section = read.document.find(kPathsSection);
  fuzz::check(section != nullptr, "the paths file has its section");
  for (std::string_view key : kPathKeys) {
    const std::string* value = section->find(key);
    fuzz::check(value != nullptr && *value == *paths.find(key), "a folder comes back from the paths file");
  }
}

void check_readable_lines(std::string_view bytes, const ini::ParseResult& whole) {
  const ini::ReadableLinesResult read = ini::parse_readable_lines(bytes);
  check_document(read.document);
  if (whole.ok()) {
    fuzz::check(read.skipped.empty(), "text that reads whole leaves no line out");
    fuzz::check(same_documents(read.document, whole.document),
                "text that reads whole gives the same document");
    return;
  }
  fuzz::check(!read.skipped.empty(), "text that fails leaves a line out");
  fuzz::check(read.skipped.front().line <= whole.line, "no line before the first failure is left out");
  std::size_t previous = 0;
  for (const ini::SkippedLine& line : read.skipped) {
    fuzz::check(line.reason != ini::ErrorKind::None, "a left-out line has a reason");
    fuzz::check(line.line > previous, "left-out lines come in file order, once each");
    fuzz::check(line.text.find_first_of("\r\n") == std::string::npos, "a left-out line is one line");
    previous = line.line;
  }
}

void check_mod_list(std::string_view bytes) {
  const ModListResult list = parse_active_mod_list(bytes, "config.ini");
  if (!list.ok()) {
    fuzz::check(list.mods.empty() && !list.error.empty(), "a failed list has no mods and a reason");
    return;
  }
  fuzz::check(list.encoding != ModListEncoding::None, "a list that reads says how it was decoded");
  std::set<std::string> listed;
  for (const std::string& name : list.mods) {
    fuzz::check(is_stripped(name), "a mod name is stripped");
    fuzz::check(listed.insert(name).second, "a mod is listed once");
  }

  // UTF-8 text is read the first time; the list is then its enabled names.
  const ini::ParseResult text = ini::parse(ini::drop_bom(bytes));
  if (!text.ok()) return;
  fuzz::check(list.encoding == ModListEncoding::Utf8, "text that reads as UTF-8 is read as UTF-8");
  const ini::Section* order = text.document.find("order");
  const ini::Section* flag = text.document.find("flag");
  fuzz::check(order != nullptr, "a list that reads has the order section");
  std::set<std::string> enabled;
  for (const ini::Entry& entry : order->entries) {
    const std::string* on = flag != nullptr ? flag->find(entry.key) : nullptr;
    if (on != nullptr && *on == "1") enabled.insert(std::string(utf8::trim(entry.value)));
  }
  fuzz::check(enabled == listed, "the list holds exactly the enabled mods of the order section");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::bytes_of(data, size);

  const ini::ParseResult parsed = ini::parse(bytes);
  if (parsed.ok()) {
    check_document(parsed.document);
    check_paths_file(parsed.document);
  } else {
    fuzz::check(parsed.error != ini::ErrorKind::None && parsed.line >= 1, "a failure says what and where");
  }

  check_readable_lines(bytes, parsed);
  check_mod_list(bytes);

  std::string converted;
  if (cp949_to_utf8(bytes, converted))
    fuzz::check(utf8::is_valid_file_utf8(converted), "code page 949 text converts to valid UTF-8");
  return 0;
}
