#include "ui/working_folder_notice.h"

#include "io/file_status.h"
#include "io/folder_rights.h"
#include "io/path_text.h"

namespace zavrin::ui {

namespace {

// A file that cannot be replaced by a save: something other than a file
// (or a link to one) stands in its place.
bool is_in_the_way(const std::filesystem::path& file) {
  const io::KindResult kind = io::kind_of(file, io::Links::Follow);
  return kind.ok() && kind.kind != io::FileKind::Missing && kind.kind != io::FileKind::Regular;
}

}  // namespace

std::string working_folder_notice(const std::filesystem::path& folder,
                                  const std::filesystem::path& settings_file,
                                  const std::filesystem::path& paths_file) {
  const bool savable = io::folder_takes_new_files(folder) && !is_in_the_way(folder / settings_file) &&
                       !is_in_the_way(folder / paths_file);
  if (savable) return {};
  return std::string(kWorkingFolderNoticeStart) + io::utf8_of(folder) + std::string(kWorkingFolderNoticeEnd);
}

}  // namespace zavrin::ui
