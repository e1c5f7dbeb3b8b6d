#include "engine/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zavrin::unicode {
namespace {

struct LowerCaseCase {
  const char* text;
  const char* lowered;
};

TEST(LowerCase, MapsEveryScriptAndLeavesTheRest) {
  const LowerCaseCase cases[] = {
      {"SAVE", "save"},
      {"12", "12"},
      {"", ""},
      {"\xCE\xA3", "\xCF\x83"},                                          // Greek capital sigma
      {"\xC3\x84pfel", "\xC3\xA4pfel"},                                  // Ä, then ASCII
      {"\xEB\xAA\xA8\xEB\x93\x9C Mod", "\xEB\xAA\xA8\xEB\x93\x9C mod"},  // Korean has no case
      // Locale-independent: the Turkish dotless rule does not apply.
      {"I", "i"},
  };
  for (const LowerCaseCase& c : cases) EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

}  // namespace
}  // namespace zavrin::unicode
