// What the window tells at start when its two files (the settings and the
// paths file) cannot be saved in the working directory: a folder the
// player may not change (a zip unpacked into Program Files), or a folder
// standing where one of the files belongs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zavrin::ui {

inline constexpr std::string_view kWorkingFolderNoticeStart =
    "이 폴더에는 선택 내역 파일(merge_settings.json)과 경로 설정 파일(paths_config.ini)을 저장할 수 "
    "없습니다:\n";
inline constexpr std::string_view kWorkingFolderNoticeEnd =
    "\n\n분석과 병합은 되지만, 선택 내역과 폴더 설정은 프로그램을 닫으면 사라집니다. 쓸 수 있는 "
    "폴더(예: 문서 폴더)에 프로그램을 풀어 그곳에서 실행하세요.";

// The notice for the working directory `folder` whose two files are named
// `settings_file` and `paths_file` (relative to it, as given); empty when
// both can be saved there.
std::string working_folder_notice(const std::filesystem::path& folder,
                                  const std::filesystem::path& settings_file,
                                  const std::filesystem::path& paths_file);

}  // namespace zavrin::ui
