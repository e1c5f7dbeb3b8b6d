/*
 * Builds the workspace on disk that a test merges, and reads the result back. The constructor
 * makes the folders, the setters fill them, and configure points a Workspace at them. After the
 * merge, merged_files holds the save folder against its own record.
 */
#include "tests/support/workspace_fixture.h"

#include <gtest/gtest.h>

#include "engine/sha256.h"
#include "io/path_text.h"
#include "runs/merge_record.h"
#include "settings/paths_file.h"
#include "tests/support/files.h"

namespace zavrin::test {

namespace fs = std::filesystem;

// Both sections use the position as their key: for A and B, the order section gets "0 = A" and "1
// = B", the flag section "0 = 1" and "1 = 1". No mods leaves the two headers alone.
std::string enabled_mod_list(const std::vector<std::string>& mods) {
  std::string order = "[order]\r\n";
  std::string flag = "[flag]\r\n";
  for (std::size_t i = 0; i < mods.size(); ++i) {
    order += std::to_string(i) + " = " + mods[i] + "\r\n";
    flag += std::to_string(i) + " = 1\r\n";
  }
  return order + flag;
}

WorkspaceFixture::WorkspaceFixture(bool with_origin) : with_origin_(with_origin) {
  fs::create_directories(mods());
  if (with_origin_) fs::create_directories(origin());
}

void WorkspaceFixture::set_mod_list(const std::vector<std::string>& mods) {
  write_file(utility() / u8"config" / u8"config.ini", enabled_mod_list(mods));
  // The parameter hides the member function of the same name, hence this->.
  for (const std::string& mod : mods) fs::create_directories(this->mods() / io::path_from_utf8(mod));
}

void WorkspaceFixture::add_original(std::string_view rel, std::string_view text) {
  write_file(origin() / io::path_from_utf8(rel), text);
}

void WorkspaceFixture::add_mod_file(std::string_view mod, std::string_view path, std::string_view text) {
  write_file(mods() / io::path_from_utf8(mod) / io::path_from_utf8(path), text);
}

void WorkspaceFixture::configure(Workspace& workspace) const {
  workspace.folders.paths.origin = with_origin_ ? origin().string() : std::string();
  workspace.folders.paths.utility = utility().string();
  // Takes the utility path just set, so it has to come after that line.
  sync_utility_paths(workspace.folders.ini_info, workspace.folders.paths.utility);
  workspace.settings_file = settings_file();
}

FolderContents merged_files(const std::filesystem::path& save_folder) {
  FolderContents contents = folder_contents(save_folder);
  auto record = contents.find(std::string(kMergeRecordName));
  if (record == contents.end()) return contents;
  // Taken out before the digests are checked, so callers compare the merged files alone. A missing
  // or differing file fails the test without ending it, and the contents are still returned.
  contents.erase(record);
  const MergeRecordRead read = read_merge_record(io::utf8_of(save_folder));
  EXPECT_TRUE(read.ok()) << read.error;
  for (const MergeRecord::Written& written : read.record.written) {
    auto file = contents.find(written.rel);
    if (file == contents.end()) {
      ADD_FAILURE() << "the merge record names " << written.rel << ", which is not there";
    } else {
      EXPECT_EQ(sha256_hex(file->second), written.sha256) << written.rel;
    }
  }
  return contents;
}

}  // namespace zavrin::test
