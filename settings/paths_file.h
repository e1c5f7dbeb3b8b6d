// The three folders the user works with, the two locations derived from the
// mod manager's folder, and the paths file that remembers the folders
// between starts.
//
// The paths file ("paths_config.ini" in the working directory) is exactly
//
//   [LAST_PATHS]<CR LF>
//   origin = <folder><CR LF>
//   utility = <folder><CR LF>
//   save = <folder><CR LF>
//   <CR LF>
//
// in UTF-8 without byte-order mark; an unset folder leaves its line ending
// in "= ". Reading follows the INI rules of ini.h and accepts more (":" for
// "=", any letter case of the keys, other keys and sections, one leading
// byte-order mark).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app_constants.h"
#include "settings/ini.h"

namespace zavrin {

// The chosen folders, stored exactly as chosen or as the paths file held
// them (not normalised, not checked). The empty string means "not chosen".
struct Paths {
  std::string origin;   // the game's original data folder
  std::string utility;  // the mod manager's folder
  std::string save;     // the folder merged files are written to

  // Access by the key names used in the paths file; nullptr for any other.
  std::string* find(std::string_view key);
  const std::string* find(std::string_view key) const;
};

// The keys of Paths in file order.
inline constexpr std::array<std::string_view, 3> kPathKeys = {"origin", "utility", "save"};

// The paths file's only section.
inline constexpr std::string_view kPathsSection = "LAST_PATHS";

// Derived from the utility folder by sync_utility_paths; both start empty
// and are never cleared afterwards.
struct IniInfo {
  std::string ini_path;        // utility / "config" / "config.ini": the mod list
  std::string mods_files_dir;  // utility / "files": one sub-folder per mod
};

// The workspace folders as the main window (or a command) holds them.
struct FolderSettings {
  Paths paths;
  IniInfo ini_info;
};

// What a paths file with lines that break the rules of ini.h gives.
enum class BrokenPathsLines {
  UseNothing,   // the whole file is refused: the commands, whose scripts must not run half-configured
  SkipTheLine,  // every other line is used: the window, which says which lines it left out
};

struct PathsLoadResult {
  bool found = false;  // a paths file existed
  std::string error;   // when it existed but could not be read: why; nothing of it was used
  // SkipTheLine: the lines left out (the rest was used; ok() stays true).
  std::vector<ini::SkippedLine> skipped_lines;

  bool ok() const { return error.empty(); }
};

// Fills `state` from the paths file. Without a file, or without the section
// "LAST_PATHS", nothing changes. Otherwise each folder takes the value of its
// key in that section, or the empty string when the key is absent, and a
// non-empty utility folder derives `ini_info`. A file whose bytes cannot be
// read changes nothing; one with lines that break the rules (not UTF-8, not
// INI by the rules of ini.h) changes nothing either, or, with SkipTheLine,
// is read without those lines. The result says why, for callers that want
// to tell the user.
PathsLoadResult load_paths(FolderSettings& state,
                           const std::filesystem::path& file = std::filesystem::path(PATHS_INI),
                           BrokenPathsLines broken_lines = BrokenPathsLines::UseNothing);

// The exact bytes of the paths file for `paths`.
std::string paths_file_text(const Paths& paths);

struct PathsSaveResult {
  std::string error;  // empty when the file was written
  // The key of a folder whose path holds a line break (CR or LF): written
  // verbatim it would add lines to the file, so nothing was written.
  std::string folder_with_line_break;
  // The file lies where nothing may be written (checked by the runs'
  // protected places); `error` names both places.
  bool refused = false;

  bool ok() const { return error.empty(); }
};

// The box a paths file that was not written for a line break shows
// (kWarningTitle): the folder's row caption in brackets, then this.
inline constexpr std::string_view kPathLineBreakText =
    " 경로에 줄바꿈 문자가 있어 경로 파일(paths_config.ini)에 저장하지 않았습니다. 이 폴더는 프로그램을 닫을 "
    "때까지만 쓰입니다.";
// "[1. 원본 Data 폴더]" + kPathLineBreakText, for the folder of `key`.
std::string path_line_break_text(std::string_view key);

// Replaces the paths file with the text for `paths` (atomically, synced to
// disk before the rename). A failure changes nothing on disk and is only
// reported; the folders in memory stay as they are. A folder path holding
// CR or LF is not written at all (see folder_with_line_break).
PathsSaveResult save_paths(const Paths& paths,
                           const std::filesystem::path& file = std::filesystem::path(PATHS_INI));

// Sets both entries of `ini_info` from the utility folder `path`, joined by
// the platform's rules (io::join_path). Nothing is checked on disk.
void sync_utility_paths(IniInfo& ini_info, std::string_view path);

}  // namespace zavrin
