// A whole generated workspace for the end-to-end benchmarks of
// `zavrin analyze` and `zavrin merge`: the game's original data folder, a
// mod manager's folder with its list and about twenty mods, and the paths
// file that names them.
//
//   <root>/game/Data/<area>/<table>.json        the original tables
//   <root>/manager/config/config.ini             the mod list (UTF-8, CR LF)
//   <root>/manager/files/<mod>/Data/<area>/...   each mod's copies
//   <root>/paths_config.ini                      origin, utility, save = <root>/out
//
// Each mod ships edited copies of a few tables (values changed, rows
// deleted and added, members added and dropped; see mod_version.h), some
// mods without the leading Data folder, and some add tables of their own.
// A few mods are listed but disabled. Everything follows from the seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zavrin::gen {

struct WorkspaceShape {
  std::uint64_t seed = 1;
  std::size_t table_count = 12;        // tables in the original folder
  std::size_t table_bytes = 40 << 10;  // approximate size of one table's text
  std::size_t mod_count = 20;          // enabled mods
  std::size_t disabled_mods = 2;       // listed, disabled, with files
  std::size_t tables_per_mod = 3;      // original tables each mod edits (on average)
};

// "small" (a few MB, for trying things) or "large" (about 200 MB of JSON).
std::optional<WorkspaceShape> workspace_shape_named(std::string_view size, std::uint64_t seed);

struct WorkspaceFiles {
  std::size_t files = 0;      // JSON files written, originals and mods
  std::uint64_t bytes = 0;    // their bytes
  std::size_t mod_files = 0;  // of which in enabled mods
  std::uint64_t mod_bytes = 0;
};

struct WorkspaceResult {
  std::string error;  // empty when the whole workspace was written
  WorkspaceFiles written;

  bool ok() const { return error.empty(); }
};

// Writes the workspace below `root` (created when missing; existing files
// of the same names are replaced).
WorkspaceResult generate_workspace(const std::filesystem::path& root, const WorkspaceShape& shape);

}  // namespace zavrin::gen
