#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/identifier.h"
#include "tests/engine/diff_fixtures.h"

namespace zavrin::test {
namespace {

struct IdentifierCase {
  const char* item;        // JSON text
  const char* identifier;  // nullptr: no identifier
};

const IdentifierCase kCases[] = {
    {R"({"Key": "k", "id": 5})", "k_ID5"},
    {R"({"id": 5, "Key": "k"})", "k_ID5"},
    {R"({"Key": "  k  ", "ID": "x"})", "k_IDx"},
    {R"({"Key": "k", "id": 5, "ID": 6})", "k_ID5"},
    {R"({"Key": "k", "name": "n"})", "k"},
    {R"({"Key": "k", "id": "  "})", "k"},
    {R"({"Key": "", "id": 5})", "5"},
    {R"({"Key": null, "id": 3})", "3"},
    {R"({"Key": null})", nullptr},
    {R"({"Key": null, "name": "n"})", "n"},
    // A null id or ID is the text "None".
    {R"({"id": null})", "None"},
    {R"({"ID": null})", "None"},
    {R"({"Key": "k", "id": null})", "k_IDNone"},
    // "id" shadows "ID" even when it trims to nothing.
    {R"({"id": "", "ID": 5})", nullptr},
    {R"({"id": " ", "ID": 5, "name": "n"})", "n"},
    // The plain text form of any value.
    {R"({"id": 7})", "7"},
    {R"({"id": 7.0})", "7.0"},
    {R"({"id": -0.0})", "-0.0"},
    {R"({"id": 1e16})", "1e+16"},
    {R"({"id": 12345678901234567890123})", "12345678901234567890123"},
    {R"({"id": NaN})", "nan"},
    {R"({"id": true})", "True"},
    {R"({"name": false})", "False"},
    {R"({"Key": {"a": 1, "b": [true, null, "s"]}})", "{'a': 1, 'b': [True, None, 's']}"},
    {R"({"id": []})", "[]"},
    {R"({"id": " 7 "})", "7"},
    {"{\"Key\": \"a\u00a0\u3000\"}", "a"},
    {"{\"id\": \"\\t\\n\"}", nullptr},
    // Names: "Name" only when "name" is absent or null.
    {R"({"name": "n", "Name": "N"})", "n"},
    {R"({"name": null, "Name": "N"})", "N"},
    {R"({"Name": "N"})", "N"},
    {R"({"name": "", "Name": "N"})", nullptr},
    {R"({"name": "  ", "Name": "N"})", nullptr},
    {R"({"Name": null})", nullptr},
    // Member names are matched exactly.
    {R"({"key": "k", "Id": 1, "NAME": "n", "iD": 2})", nullptr},
    {R"({})", nullptr},
    // Only objects have identifiers.
    {R"("k")", nullptr},
    {R"(5)", nullptr},
    {R"(null)", nullptr},
    {R"([{"id": 1}])", nullptr},
};

TEST(GetIdentifierTest, FollowsKeyIdAndNameRules) {
  for (const IdentifierCase& c : kCases) {
    Value item = json(c.item);
    std::optional<std::string> identifier = get_identifier(item);
    if (c.identifier == nullptr) {
      EXPECT_FALSE(identifier.has_value()) << c.item << " gave " << identifier.value_or("");
    } else {
      ASSERT_TRUE(identifier.has_value()) << c.item;
      EXPECT_EQ(*identifier, c.identifier) << c.item;
    }
  }
}

// A row of a big table is wide enough for the object's hash index, and the
// identifier members are then looked up through it instead of scanned for:
// the rules must come out the same, wherever the members stand.
TEST(GetIdentifierTest, WideRowsFollowTheSameRules) {
  auto fillers = [](const char* prefix) {
    std::string text;
    for (int i = 0; i < 8; ++i)
      text += std::string("\"") + prefix + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    return text;
  };
  for (const IdentifierCase& c : kCases) {
    std::string text = c.item;
    if (text.size() < 2 || text.front() != '{' || text == "{}") continue;
    // Eight members before the case's own and eight after.
    std::string inner = text.substr(1, text.size() - 2);
    std::string after = fillers("after");
    after.resize(after.size() - 2);
    Value item = json("{" + fillers("before") + inner + ", " + after + "}");
    ASSERT_TRUE(item.as_object().has_index()) << text;
    std::optional<std::string> identifier = get_identifier(item);
    if (c.identifier == nullptr) {
      EXPECT_FALSE(identifier.has_value()) << text << " gave " << identifier.value_or("");
    } else {
      ASSERT_TRUE(identifier.has_value()) << text;
      EXPECT_EQ(*identifier, c.identifier) << text;
    }
  }
}

TEST(GetIdentifierTest, AppendingKeepsWhatTheBufferHeld) {
  for (const IdentifierCase& c : kCases) {
    Value item = json(c.item);
    std::string buffer = "prefix:";
    const bool found = append_identifier(item, buffer);
    EXPECT_EQ(found, c.identifier != nullptr) << c.item;
    EXPECT_EQ(buffer, std::string("prefix:") + (c.identifier ? c.identifier : "")) << c.item;
  }
}

}  // namespace
}  // namespace zavrin::test
