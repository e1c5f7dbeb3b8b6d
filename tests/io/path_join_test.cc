/*
 * Checks the text that join_path and join_relative_path give for tables of a base, a component and
 * the expected result. The tests do not touch the disk, so the paths need not exist.
 */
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

// An empty base gets no separator: "" with "files" giving "/files" would turn a relative path into
// an absolute one.
TEST(JoinPath, AddsOneSeparatorOnlyWhereNoneIs) {
  const JoinCase cases[] = {
      {"/games/mods", "files", "/games/mods/files"},
      {"/games/mods/", "files", "/games/mods/files"},
      {"/", "files", "/files"},
      {"", "files", "files"},
      {"mods", "a/b.json", "mods/a/b.json"},
      {"\xEB\xAA\xA8\xEB\x93\x9C", "config.ini", "\xEB\xAA\xA8\xEB\x93\x9C/config.ini"},
      {"mods//", "x", "mods//x"},  // as written: nothing is normalised
  };
  for (const JoinCase& c : cases) EXPECT_EQ(join_path(c.base, c.component), c.joined) << c.base;
}

TEST(JoinRelativePath, KeepsTheStandardSeparator) {
  const JoinCase cases[] = {
      {"/games/Data", "items/a.json", "/games/Data/items/a.json"},
      {"/games/Data/", "a.json", "/games/Data/a.json"},
      {"", "items/a.json", "items/a.json"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(join_relative_path(c.base, c.component), c.joined) << c.base;
}

}  // namespace
}  // namespace zavrin::test
