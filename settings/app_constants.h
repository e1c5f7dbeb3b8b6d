// Names and texts that the whole application shares: the version shown in
// titles, and the two working files that live in the current directory.
#pragma once

#include <string>
#include <string_view>

namespace zavrin {

inline constexpr std::string_view APP_VERSION = "v1.0";
inline constexpr std::string_view APP_AUTHOR = "Quorvel";

// The last chosen folders, an INI file in the working directory.
inline constexpr std::string_view PATHS_INI = "paths_config.ini";
// The user's selections, a JSON file in the working directory.
inline constexpr std::string_view SETTINGS_JSON = "merge_settings.json";

// Title of the information boxes and questions of the runs and of the
// settings file: "Zavrin JSON Analyzer " followed by the version.
inline std::string message_title() {
  std::string title = "Zavrin JSON Analyzer ";
  title += APP_VERSION;
  return title;
}

// Titles of warning and error boxes.
inline constexpr std::string_view kWarningTitle = "주의";
inline constexpr std::string_view kErrorTitle = "오류";

}  // namespace zavrin
