// The standard headers the layers' files share, parsed once per layer and
// build instead of once per file: in C++20 they take about three seconds
// of every file's compile. The ban on paths made of narrow text comes
// first, as the -include does for the files that have no such header.
#pragma once

#include "cmake/no_narrow_paths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
