#include "engine/value_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/diff_fixtures.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

// Writes down every call of the walk: "e<depth>" for enter, "i<index>@<depth>"
// for an element, "m<key>:<index>@<depth>" for a member, "l<depth>" for
// leave. Containers whose first member is "skip" are passed over.
class Recorder {
 public:
  bool enter(const Value& value, std::size_t depth) {
    events += "e" + std::to_string(depth) + " ";
    if (!value.is_container()) return false;
    return !(value.is_object() && !value.as_object().empty() &&
             value.as_object().members()[0].first == "skip");
  }
  void item(std::size_t index, std::size_t depth) {
    events += "i" + std::to_string(index) + "@" + std::to_string(depth) + " ";
  }
  void member(std::string_view key, std::size_t index, std::size_t depth) {
    events += "m" + std::string(key) + ":" + std::to_string(index) + "@" + std::to_string(depth) + " ";
  }
  void leave(const Value&, std::size_t depth) { events += "l" + std::to_string(depth) + " "; }

  std::string events;
};

std::string events_of(const Value& value) {
  Recorder recorder;
  walk_value(value, recorder);
  return recorder.events;
}

struct WalkCase {
  const char* document;
  const char* events;
};

const WalkCase kWalks[] = {
    {"7", "e0 "},
    {"[]", "e0 l0 "},
    {"{}", "e0 l0 "},
    {"[1, 2]", "e0 i0@1 e1 i1@1 e1 l0 "},
    {R"({"a": [true, []], "b": null})", "e0 ma:0@1 e1 i0@2 e2 i1@2 e2 l2 l1 mb:1@1 e1 l0 "},
    // A container passed over is neither walked into nor left.
    {R"([{"skip": [1, 2]}, 3])", "e0 i0@1 e1 i1@1 e1 l0 "},
};

TEST(ValueWalk, VisitsEveryValueInDocumentOrderWithItsDepth) {
  for (const WalkCase& c : kWalks) EXPECT_EQ(events_of(json(c.document)), c.events) << c.document;
}

// Counts what it is shown, to walk a document too deep for recursion on a
// worker thread's stack.
struct DepthCounter {
  bool enter(const Value& value, std::size_t depth) {
    deepest = depth > deepest ? depth : deepest;
    return value.is_container();
  }
  void item(std::size_t, std::size_t) {}
  void member(std::string_view, std::size_t, std::size_t) {}
  void leave(const Value&, std::size_t depth) { left_at_zero += depth == 0 ? 1 : 0; }

  std::size_t deepest = 0;
  int left_at_zero = 0;
};

TEST(ValueWalk, HundredThousandLevelsOnAWorkerThread) {
  constexpr std::size_t kDepth = 100000;
  DepthCounter counter;
  on_worker_thread([&] {
    Value value = Value::integer(1);
    for (std::size_t level = 0; level < kDepth; ++level) {
      Array items;
      items.push_back(std::move(value));
      value = Value::array(std::move(items));
    }
    walk_value(value, counter);
    // Freed a level at a time: the value's own destructor recurses.
    while (value.is_array()) {
      Value inner = std::move(value.as_array()[0]);
      value = std::move(inner);
    }
  });
  EXPECT_EQ(counter.deepest, kDepth);
  EXPECT_EQ(counter.left_at_zero, 1);
}

}  // namespace
}  // namespace zavrin::test
