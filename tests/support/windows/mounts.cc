#include "tests/support/mounts.h"

namespace zavrin::test {
namespace {

// Windows mounts volumes on folders only with an administrator's rights and
// a volume to spare, and wine has no volume mount points at all: the tests
// that need one skip with this reason.
constexpr const char* kNoMountsHere = "tests cannot mount anything on this system";

}  // namespace

TestMount TestMount::bind(const std::filesystem::path& /*from*/, const std::filesystem::path& onto) {
  TestMount made;
  made.onto_ = onto;
  made.refusal_ = kNoMountsHere;
  return made;
}

TestMount TestMount::tmpfs(const std::filesystem::path& onto, std::size_t /*bytes*/) {
  TestMount made;
  made.onto_ = onto;
  made.refusal_ = kNoMountsHere;
  return made;
}

TestMount::TestMount(TestMount&& other) noexcept
    : onto_(std::move(other.onto_)), refusal_(std::move(other.refusal_)) {}

TestMount::~TestMount() = default;

void TestMount::unmount() {}

}  // namespace zavrin::test
