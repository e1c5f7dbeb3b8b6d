// Joining on Windows: "\\" is added, and "\\", "/" and a drive's ":" all
// count as a separator already there.
#include "io/path_join.h"

#include <gtest/gtest.h>

namespace zavrin::test {
using namespace zavrin::io;
namespace {

struct JoinCase {
  const char* base;
  const char* component;
  const char* joined;
};

TEST(JoinPath, AddsOneBackslashOnlyWhereNoSeparatorIs) {
  const JoinCase cases[] = {
      {"C:\\games\\mods", "files", "C:\\games\\mods\\files"},
      {"C:\\games\\mods\\", "files", "C:\\games\\mods\\files"},
      {"C:/games/mods/", "files", "C:/games/mods/files"},
      {"C:\\", "files", "C:\\files"},
      {"C:", "files", "C:files"},  // the drive's current folder, as the user wrote it
      {"\\\\server\\share", "files", "\\\\server\\share\\files"},
      {"", "files", "files"},
      {"\xEB\xAA\xA8\xEB\x93\x9C", "config.ini", "\xEB\xAA\xA8\xEB\x93\x9C\\config.ini"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(join_path(c.base, c.component), c.joined) << c.base;
}

TEST(JoinRelativePath, TurnsTheStandardSeparatorIntoBackslashes) {
  const JoinCase cases[] = {
      {"C:\\games\\Data", "items/a.json", "C:\\games\\Data\\items\\a.json"},
      {"C:\\games\\Data\\", "a.json", "C:\\games\\Data\\a.json"},
      {"D:/save", "items/sub/b.json", "D:/save\\items\\sub\\b.json"},
      {"", "items/a.json", "items\\a.json"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(join_relative_path(c.base, c.component), c.joined) << c.base;
}

}  // namespace
}  // namespace zavrin::test
