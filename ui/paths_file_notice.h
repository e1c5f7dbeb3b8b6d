// The warning the window shows once it has appeared when the paths file
// could not be used whole: which lines it left out and why, or why nothing
// of the file could be read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "settings/paths_file.h"

namespace zavrin::ui {

inline constexpr std::string_view kPathsUnreadablePrefix =
    "paths_config.ini 파일을 읽을 수 없어 저장된 폴더를 불러오지 못했습니다:\n";
inline constexpr std::string_view kPathsLinesSkippedHeading =
    "paths_config.ini 파일에서 읽을 수 없는 줄을 건너뛰었습니다. 나머지 줄의 폴더는 그대로 사용합니다.";
// At most this many left-out lines are named, then "… 외 N줄".
inline constexpr std::size_t kSkippedLinesShown = 10;

// The text of the warning box (title kWarningTitle); empty when the file
// was read whole, or not there.
std::string paths_file_notice(const PathsLoadResult& loaded);

}  // namespace zavrin::ui
