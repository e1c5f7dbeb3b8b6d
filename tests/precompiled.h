// The headers nearly every test program includes, parsed once per build and
// shared by all of them (GoogleTest alone takes seconds per file to parse).
// The ban on paths made of narrow text comes first, as it does for the rest
// of the project through -include.
#pragma once

#include "cmake/no_narrow_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
