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

TEST(FoldCase, SpellingsOfOnePathFoldAlike) {
  const LowerCaseCase cases[] = {
      {"Data/ITEMS.json", "data/items.json"},
      {"", ""},
      {"\xCE\xA3\xCF\x82", "\xCF\x83\xCF\x83"},    // capital and final sigma become the medial one
      {"\xC3\x84/\xC3\xA4", "\xC3\xA4/\xC3\xA4"},  // Ä and ä
      {"\xEB\xAA\xA8\xEB\x93\x9C/Mod.json",
       "\xEB\xAA\xA8\xEB\x93\x9C/mod.json"},  // Korean has no case, Latin beside it does
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},       // fullwidth A
      // Simple folding maps one code point to one: sharp s stays, while a
      // full folding would make it "ss".
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e"},
      // The dotted capital I has no simple folding of its own.
      {"\xC4\xB0", "\xC4\xB0"},
      {"I", "i"},
      // A byte that starts no character stays as it is.
      {"A\xFF"
       "B",
       "a\xFF"
       "b"},
      {"\xC3\x84\xFF", "\xC3\xA4\xFF"},
  };
  for (const LowerCaseCase& c : cases) EXPECT_EQ(fold_case(c.text), c.lowered) << c.text;
}

}  // namespace
}  // namespace zavrin::unicode
