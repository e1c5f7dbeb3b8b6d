#include "settings/paths_file.h"

#include "settings/atomic_write.h"
#include "settings/file_bytes.h"
#include "settings/ini.h"

namespace zavrin {

std::string* Paths::find(std::string_view key) {
  if (key == "origin") return &origin;
  if (key == "utility") return &utility;
  if (key == "save") return &save;
  return nullptr;
}

const std::string* Paths::find(std::string_view key) const { return const_cast<Paths*>(this)->find(key); }

PathsLoadResult load_paths(FolderSettings& state, const std::filesystem::path& file,
                           BrokenPathsLines broken_lines) {
  PathsLoadResult result;
  if (!something_exists(file)) return result;
  result.found = true;

  FileBytes read = read_file_bytes(file);
  if (!read.ok) {
    result.ok = false;
    result.error = read.error;
    return result;
  }
  // Windows editors often put a byte-order mark in front; it is not part of
  // the first section header.
  const std::string_view text = ini::drop_bom(read.bytes);
  ini::Document document;
  if (broken_lines == BrokenPathsLines::SkipTheLine) {
    ini::ReadableLinesResult parsed = ini::parse_readable_lines(text);
    document = std::move(parsed.document);
    result.skipped_lines = std::move(parsed.skipped);
  } else {
    ini::ParseResult parsed = ini::parse(text);
    if (!parsed.ok) {
      result.ok = false;
      result.error = file.string() + ", " + parsed.error_text();
      return result;
    }
    document = std::move(parsed.document);
  }

  const ini::Section* section = document.find(PATHS_SECTION);
  if (section == nullptr) return result;
  for (std::string_view key : PATH_KEYS) {
    const std::string* value = section->find(key);
    *state.paths.find(key) = value ? *value : std::string();
  }
  if (!state.paths.utility.empty()) sync_utility_paths(state.ini_info, state.paths.utility);
  return result;
}

std::string paths_file_text(const Paths& paths) {
  std::string text = "[";
  text += PATHS_SECTION;
  text += "]\r\n";
  for (std::string_view key : PATH_KEYS) {
    text += key;
    text += " = ";
    text += *paths.find(key);
    text += "\r\n";
  }
  text += "\r\n";
  return text;
}

PathsSaveResult save_paths(const Paths& paths, const std::filesystem::path& file) {
  WriteResult written = atomic_write(file, paths_file_text(paths), Durability::Sync);
  return PathsSaveResult{written.ok, written.error};
}

std::string join_path(std::string_view base, std::string_view component) {
  std::string joined(base);
#ifdef _WIN32
  bool ends_in_separator =
      !joined.empty() && (joined.back() == '\\' || joined.back() == '/' || joined.back() == ':');
  const char separator = '\\';
#else
  bool ends_in_separator = !joined.empty() && joined.back() == '/';
  const char separator = '/';
#endif
  if (!joined.empty() && !ends_in_separator) joined += separator;
  joined += component;
  return joined;
}

void sync_utility_paths(IniInfo& ini_info, std::string_view path) {
  ini_info.ini_path = join_path(join_path(path, "config"), "config.ini");
  ini_info.mods_files_dir = join_path(path, "files");
}

}  // namespace zavrin
