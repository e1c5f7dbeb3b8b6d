/*
 * Checks how a folder, a file name and the root of a mod become one relative path with forward
 * slashes and no leading data segment. A table of fixed paths goes through one loop, and a
 * separate test builds its folder from the current directory, which a fixed row cannot spell out.
 */
#include "engine/rel_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zavrin::test {
namespace {

// root_dir is the folder that holds the file, and mod_root the part taken off its front.
struct RelPathCase {
  const char* name;
  const char* root_dir;
  const char* file_name;
  const char* mod_root;
  const char* expected;
};

// Dot-dot segments have to be resolved before the data segment is looked for:
// /mods/A/x/../data/y/../z becomes /mods/A/data/z, the root /mods/B/../A becomes /mods/A, and the
// data/z left over loses its data.
const RelPathCase kCases[] = {
    {"leading data segment of any case goes", "/mods/A/DATA/local", "x.json", "/mods/A", "local/x.json"},
    {"Data as in the game's folder", "/mods/A/Data/a", "b.json", "/mods/A", "a/b.json"},
    {"data below the first segment stays", "/mods/A/x/data", "y.json", "/mods/A", "x/data/y.json"},
    {"file directly in the root", "/mods/A", "y.json", "/mods/A", "y.json"},
    {"a lone data.json keeps its name", "/mods/A", "data.json", "/mods/A", "data.json"},
    {"file directly in data", "/mods/A/data", "x.json", "/mods/A", "x.json"},
    {"only the whole segment counts", "/mods/A/database", "x.json", "/mods/A", "database/x.json"},
    {"only the first data goes", "/mods/A/data/data", "x.json", "/mods/A", "data/x.json"},
    {"letter case of segments kept", "/mods/A/Sub/DIR", "File.JSON", "/mods/A", "Sub/DIR/File.JSON"},
    {"dot segments dropped", "/mods/A/./data/./q", "r.json", "/mods/A/.", "q/r.json"},
    {"dot-dot segments resolved", "/mods/A/x/../data/y/../z", "r.json", "/mods/B/../A", "z/r.json"},
    {"repeated separators collapsed", "/mods//A///data//q", "r.json", "/mods/A", "q/r.json"},
    {"trailing separator on the root", "/mods/A/data/q/", "r.json", "/mods/A/", "q/r.json"},
    {"relative folders", "mods/A/data/x", "y.json", "mods/A", "x/y.json"},
    {"backslashes become slashes", "/mods/A/data", "sub\\x.json", "/mods/A", "sub/x.json"},
    {"backslash before a data segment", "/mods/A", "Data\\x.json", "/mods/A", "x.json"},
    {"Korean names", "/mods/모드/data/한글", "표.json", "/mods/모드", "한글/표.json"},
};

TEST(StandardRelPath, Cases) {
  for (const RelPathCase& c : kCases) {
    EXPECT_EQ(get_standard_rel_path(c.root_dir, c.file_name, c.mod_root), c.expected) << c.name;
  }
}

TEST(StandardRelPath, RelativeRootBelowAnAbsoluteFolder) {
  // The two share a front only once modX is taken against the current directory; that leaves
  // DATA/a, whose first segment goes.
  const std::string folder = (std::filesystem::current_path() / u8"modX" / u8"DATA" / u8"a").string();
  EXPECT_EQ(get_standard_rel_path(folder, "x.json", "modX"), "a/x.json");
}

}  // namespace
}  // namespace zavrin::test
