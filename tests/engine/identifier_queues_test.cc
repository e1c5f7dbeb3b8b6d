#include "engine/identifier_queues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin::test {
namespace {

constexpr std::uint32_t kNone = IdentifierQueues::kNone;

// Queues `identifiers` in order, item i at position i.
IdentifierQueues queued(const std::vector<std::string>& identifiers) {
  IdentifierQueues queues;
  for (std::size_t i = 0; i < identifiers.size(); ++i)
    queues.add(identifiers[i], static_cast<std::uint32_t>(i), identifiers.size());
  return queues;
}

// Every group with the positions still queued in it, in the queues' order.
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> leftovers(const IdentifierQueues& queues) {
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> out;
  for (const IdentifierQueues::Group& group : queues.groups()) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t p = group.head; p != kNone; p = queues.after(p)) positions.push_back(p);
    out.emplace_back(std::string(queues.identifier(group)), std::move(positions));
  }
  return out;
}

struct TakeCase {
  const char* name;
  std::vector<std::string> queued;
  std::vector<std::pair<std::string, std::uint32_t>> takes;  // identifier, expected position
};

const TakeCase kTakeCases[] = {
    {"nothing queued", {}, {{"a", kNone}}},
    {"one identifier, first come first served",
     {"a", "a", "a"},
     {{"a", 0}, {"a", 1}, {"a", 2}, {"a", kNone}}},
    {"interleaved identifiers keep their own order",
     {"a", "b", "a", "c", "b", "a"},
     {{"b", 1}, {"a", 0}, {"a", 2}, {"b", 4}, {"b", kNone}, {"c", 3}, {"a", 5}}},
    {"an unknown identifier takes nothing", {"a", "b"}, {{"c", kNone}, {"a", 0}}},
    // The identifiers share one text, so a prefix must not find a longer
    // neighbour or the other way round.
    {"prefixes are identifiers of their own",
     {"1", "10", "1", "101", "10"},
     {{"10", 1}, {"101", 3}, {"1", 0}, {"10", 4}, {"1", 2}, {"101", kNone}}},
    {"an exhausted queue stays empty", {"x"}, {{"x", 0}, {"x", kNone}, {"x", kNone}}},
};

TEST(IdentifierQueues, TakesPositionsInTheOrderTheyWereQueued) {
  for (const TakeCase& c : kTakeCases) {
    IdentifierQueues queues = queued(c.queued);
    for (const auto& [identifier, expected] : c.takes)
      EXPECT_EQ(queues.take(identifier), expected) << c.name << ": " << identifier;
  }
}

TEST(IdentifierQueues, GroupsListWhatIsLeftInOrderOfFirstAppearance) {
  IdentifierQueues queues = queued({"b", "a", "b", "c", "a", "b"});
  queues.take("b");
  queues.take("c");
  using Leftovers = std::vector<std::pair<std::string, std::vector<std::uint32_t>>>;
  EXPECT_EQ(leftovers(queues), (Leftovers{{"b", {2, 5}}, {"a", {1, 4}}, {"c", {}}}));
}

// A table of thousands of rows: every slot of the index is probed past
// collisions, and each row must still find its own position.
TEST(IdentifierQueues, ThousandsOfIdentifiersEachFindTheirOwnItems) {
  constexpr std::uint32_t kRows = 5000;
  std::vector<std::string> identifiers;
  for (std::uint32_t i = 0; i < 2 * kRows; ++i) identifiers.push_back("row" + std::to_string(i % kRows));
  IdentifierQueues queues = queued(identifiers);
  ASSERT_EQ(queues.groups().size(), kRows);
  for (std::uint32_t i = kRows; i-- > 0;) {
    const std::string identifier = "row" + std::to_string(i);
    ASSERT_EQ(queues.take(identifier), i) << identifier;
    ASSERT_EQ(queues.take(identifier), i + kRows) << identifier;
    ASSERT_EQ(queues.take(identifier), kNone) << identifier;
  }
}

}  // namespace
}  // namespace zavrin::test
