// Names nobody holds below the system's temporary folder, so that tests of
// several builds and checkouts that run at the same time never share a
// scratch folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace zavrin::test {

// Creates a new, empty folder named `prefix` + a random suffix below the
// system's temporary folder. Throws when it cannot.
std::filesystem::path create_unique_folder(std::string_view prefix);

}  // namespace zavrin::test
