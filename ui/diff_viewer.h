// The diff viewer: the value before one change beside the value the mod
// brings, read-only and without buttons. Its window is a child of the
// change detail window and closes with it.
#pragma once

#include <string>
#include <string_view>

#include "runs/registry.h"

namespace zavrin::ui {

class App;

inline constexpr std::string_view kDiffTitlePrefix = "데이터 정밀 비교 - ";
inline constexpr std::string_view kDiffGeometry = "1100x600";

// Opens the viewer of `change_data` as the new toplevel `window`.
void open_diff_viewer(App& app, const std::string& window, const ChangeRecord& change_data);

}  // namespace zavrin::ui
