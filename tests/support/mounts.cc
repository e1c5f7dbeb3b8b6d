/*
 * Makes bind and tmpfs mounts that are taken away when their TestMount goes. Both factories first
 * need the private mount namespace and mount only when it was granted. The object they return
 * holds either a mount point or the reason for the refusal.
 */
#include "tests/support/mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace zavrin::test {

namespace fs = std::filesystem;

namespace {

// Empty when this process has a mount namespace of its own whose mounts
// never reach the rest of the machine; otherwise why not.
const std::string& private_namespace_refusal() {
  // Tried once per process; later mounts get the same answer. unshare moves only the calling
  // thread, so threads already running keep the old namespace.
  static const std::string refusal = []() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) {
      return std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
    }
    // A new namespace inherits shared propagation, so without this step mounts could still spread
    // to the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mounts cannot be made private (mount: ") + std::strerror(errno) + ")";
    }
    return {};
  }();
  return refusal;
}

}  // namespace

TestMount TestMount::bind(const fs::path& from, const fs::path& onto) {
  TestMount made;
  made.refusal_ = private_namespace_refusal();
  if (!made.ok()) return made;
  if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    made.refusal_ = std::string("mount --bind is refused here: ") + std::strerror(errno);
    return made;
  }
  // Set only after success, so a refused mount leaves the destructor nothing to undo.
  made.onto_ = onto;
  return made;
}

TestMount TestMount::tmpfs(const fs::path& onto, std::size_t bytes) {
  TestMount made;
  made.refusal_ = private_namespace_refusal();
  if (!made.ok()) return made;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", onto.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    made.refusal_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    return made;
  }
  made.onto_ = onto;
  return made;
}

TestMount::TestMount(TestMount&& other) noexcept
    : onto_(std::move(other.onto_)), refusal_(std::move(other.refusal_)) {
  // A moved-from path has an unspecified value; emptying it keeps two objects from unmounting one
  // place.
  other.onto_.clear();
}

TestMount::~TestMount() { unmount(); }

void TestMount::unmount() {
  if (onto_.empty()) return;
  ::umount2(onto_.c_str(), MNT_DETACH);
  onto_.clear();
}

}  // namespace zavrin::test
