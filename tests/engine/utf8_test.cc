// The escape of what UTF-8 cannot carry, shared by the JSON writer and every
// printed line: its short way for common characters must agree with the
// full decode on every input, and what it gives must be UTF-8.
#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zavrin::utf8 {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

TEST(EscapeUnencodable, EscapesOnlyWhatUtf8CannotCarry) {
  const EscapeCase cases[] = {
      {"ASCII, Hangul and an emoji as they are", "a 한글 🔥 \x7f", "a 한글 🔥 \x7f"},
      {"a lone high surrogate", "k\xED\xA0\x80", "k\\ud800"},
      {"a lone low surrogate", "t \xED\xB0\x80 t", "t \\udc00 t"},
      {"Hangul whose lead byte is the surrogates' own", "힣\xED\x9F\xBF", "힣\xED\x9F\xBF"},
      {"a byte of another encoding", "m\xFF.json", "m\\udcff.json"},
      {"a sequence cut off at the end", "a\xF0\x9F\x94", "a\\udcf0\\udc9f\\udc94"},
      {"an overlong form", "\xE0\x80\xAF", "\\udce0\\udc80\\udcaf"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},
      // A backslash is no escape of its own here: text lines are for people.
      {"backslashes stay", "a\\b", "a\\b"},
      {"empty", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string escaped = escape_unencodable(c.text);
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_TRUE(is_valid_file_utf8(escaped));
  }
}

// Every lead byte with every second byte and three kinds of third byte:
// whatever the short way lets through, the full decode must agree with.
TEST(StepForOutput, TheShortWayAgreesWithTheFullDecode) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned second = 0; second <= 0xFF; ++second) {
      for (unsigned third : {0x41u, 0x80u, 0xBFu}) {
        for (std::size_t length = 1; length <= 3; ++length) {
          const char bytes[3] = {static_cast<char>(lead), static_cast<char>(second),
                                 static_cast<char>(third)};
          const std::string_view text(bytes, length);
          char32_t quick_escape = 1;
          char32_t full_escape = 1;
          const std::size_t quick = step_for_output(text, 0, quick_escape);
          const std::size_t full = detail::step_for_output_decoded(text, 0, full_escape);
          if (quick != full || quick_escape != full_escape) {
            ADD_FAILURE() << std::hex << "bytes " << lead << " " << second << " " << third << " (" << length
                          << " of them): " << quick << "/" << static_cast<unsigned>(quick_escape)
                          << " against " << full << "/" << static_cast<unsigned>(full_escape);
            return;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zavrin::utf8
