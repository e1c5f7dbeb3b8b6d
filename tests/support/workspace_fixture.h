// A small workspace on disk in a scratch folder, laid out as players have
// it: the game's original data and a mod manager's folder with its list and
// one folder per mod.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runs/workspace.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {

// The mod manager's list for `mods` in load order, all enabled, positions
// 0, 1, 2, ..., in CR LF lines as the manager writes it.
std::string enabled_mod_list(const std::vector<std::string>& mods);

//   <root>/origin/...            original data (named only when with_origin)
//   <root>/utility/config/config.ini
//   <root>/utility/files/<mod>/...
//   <root>/merge_settings.json
class WorkspaceFixture {
 public:
  explicit WorkspaceFixture(bool with_origin = true);

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path origin() const { return dir_.path() / u8"origin"; }
  std::filesystem::path utility() const { return dir_.path() / u8"utility"; }
  std::filesystem::path mods() const { return utility() / u8"files"; }
  std::filesystem::path settings_file() const { return dir_.path() / u8"merge_settings.json"; }

  // Writes the list and makes a folder for every mod in it.
  void set_mod_list(const std::vector<std::string>& mods);
  void add_original(std::string_view rel, std::string_view text);
  // `path` below the mod's folder, as it lies on disk (may start with "Data/").
  void add_mod_file(std::string_view mod, std::string_view path, std::string_view text);

  // Folders set on `workspace` as the window would hold them after a start
  // with this fixture's paths file; the settings file points into the fixture.
  void configure(Workspace& workspace) const;

 private:
  TempFolder dir_;
  bool with_origin_;
};

// The merged files of a save folder after a merge: its content without the
// merge record. When the record is there it must read, and every file it
// names must be there with its digest.
FolderContents merged_files(const std::filesystem::path& save_folder);

}  // namespace zavrin::test
