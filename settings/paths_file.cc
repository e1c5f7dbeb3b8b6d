/*
 * Loads the three chosen folders from an INI file and writes them back, with one key table driving
 * both directions. Loading goes from bytes to a parsed document and only then into the caller's
 * state, so a failure leaves that state alone. A loaded utility folder also refreshes the two
 * derived locations, while saving first refuses values that would break the line format.
 */
#include "settings/paths_file.h"

#include <new>

#include "io/atomic_write.h"
#include "io/file_read.h"
#include "io/file_status.h"
#include "io/path_join.h"
#include "io/temp_files.h"
#include "settings/ini.h"

namespace zavrin {

// Each entry of kPathKeys needs a branch here: loading, writing and saving dereference the result
// without a null check.
std::string* Paths::find(std::string_view key) {
  if (key == "origin") return &origin;
  if (key == "utility") return &utility;
  if (key == "save") return &save;
  return nullptr;
}

// The cast is sound because the other overload only picks an address and writes nothing.
const std::string* Paths::find(std::string_view key) const { return const_cast<Paths*>(this)->find(key); }

PathsLoadResult load_paths(FolderSettings& state, const std::filesystem::path& file,
                           BrokenPathsLines broken_lines) {
  PathsLoadResult result;
  if (!io::something_exists(file)) return result;
  result.found = true;

  io::FileBytes read = io::read_file(file);
  if (!read.ok()) {
    result.error = read.error.text();
    return result;
  }
  // Windows editors often put a byte-order mark in front; it is not part of
  // the first section header.
  const std::string_view text = ini::drop_bom(read.bytes);
  ini::Document document;
  try {
    if (broken_lines == BrokenPathsLines::SkipTheLine) {
      ini::ReadableLinesResult parsed = ini::parse_readable_lines(text);
      document = std::move(parsed.document);
      result.skipped_lines = std::move(parsed.skipped);
    } else {
      ini::ParseResult parsed = ini::parse(text);
      if (!parsed.ok()) {
        result.error = file.string() + ", " + parsed.error_text();
        return result;
      }
      document = std::move(parsed.document);
    }
  } catch (const std::bad_alloc&) {
    result.error = file.string() + ": " + std::string(io::kOutOfMemoryReason);
    return result;
  }

  const ini::Section* section = document.find(kPathsSection);
  if (section == nullptr) return result;
  // A key missing from the section clears its folder instead of keeping the old value. A section
  // holding only "origin = /a" leaves utility and save empty, and ini_info then keeps its earlier
  // contents because the sync below is skipped.
  for (std::string_view key : kPathKeys) {
    const std::string* value = section->find(key);
    *state.paths.find(key) = value ? *value : std::string();
  }
  if (!state.paths.utility.empty()) sync_utility_paths(state.ini_info, state.paths.utility);
  return result;
}

// Values go in verbatim, without quoting or escaping; save_paths rules out line breaks before it
// calls this.
std::string paths_file_text(const Paths& paths) {
  std::string text = "[";
  text += kPathsSection;
  text += "]\r\n";
  for (std::string_view key : kPathKeys) {
    text += key;
    text += " = ";
    text += *paths.find(key);
    text += "\r\n";
  }
  text += "\r\n";
  return text;
}

// A key outside the three known ones serves as its own caption.
std::string path_line_break_text(std::string_view key) {
  std::string_view caption = key;
  if (key == "origin") caption = "1. 원본 Data 폴더";
  if (key == "utility") caption = "2. 모드 유틸리티 폴더";
  if (key == "save") caption = "3. 병합 저장 폴더";
  std::string text = "[";
  text.append(caption);
  text += "]";
  text += kPathLineBreakText;
  return text;
}

PathsSaveResult save_paths(const Paths& paths, const std::filesystem::path& file) {
  PathsSaveResult result;
  // Every folder is checked before anything is written, and the first offender in kPathKeys order
  // is the one reported.
  for (std::string_view key : kPathKeys) {
    if (paths.find(key)->find_first_of("\r\n") != std::string::npos) {
      result.folder_with_line_break = std::string(key);
      result.error = path_line_break_text(key);
      return result;
    }
  }
  io::WriteResult written = io::atomic_write(file, paths_file_text(paths), io::Durability::Sync);
  result.error = written.error;
  if (result.ok()) {
    // A killed run may have left its temporary file beside this one.
    const std::filesystem::path folder = file.parent_path();
    io::remove_stale_temp_files(folder.empty() ? std::filesystem::path(".") : folder);
  }
  return result;
}

void sync_utility_paths(IniInfo& ini_info, std::string_view path) {
  ini_info.ini_path = io::join_path(io::join_path(path, "config"), "config.ini");
  ini_info.mods_files_dir = io::join_path(path, "files");
}

}  // namespace zavrin
