// Mounts made by a test (a bind mount of a folder, a small tmpfs), in a
// mount namespace of the test process's own: nobody else on the machine
// sees them, and they vanish with the process even when it dies. Mounting
// needs root; where it is refused, tests skip with the reason.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace zavrin::test {

class TestMount {
 public:
  // `from` (a folder or a file) shown again at `onto`, which must exist.
  static TestMount bind(const std::filesystem::path& from, const std::filesystem::path& onto);
  // An empty tmpfs of `bytes` at the folder `onto`.
  static TestMount tmpfs(const std::filesystem::path& onto, std::size_t bytes);

  TestMount(TestMount&& other) noexcept;
  TestMount& operator=(TestMount&&) = delete;
  TestMount(const TestMount&) = delete;
  ~TestMount();

  bool ok() const { return refusal_.empty(); }
  // Why the mount could not be made (for GTEST_SKIP).
  const std::string& refusal() const { return refusal_; }
  // Takes the mount away now (also done when it goes).
  void unmount();

 private:
  TestMount() = default;
  std::filesystem::path onto_;
  std::string refusal_;
};

}  // namespace zavrin::test
