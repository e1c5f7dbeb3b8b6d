// What a command builds (the workspace with its registry, loaded documents)
// lives until the command returns, and the process ends right after: its
// memory goes back to the system at once. Freeing millions of values node by
// node first only costs time, so a command's large state is left in place.
//
// Builds for a leak checker (ZAVRIN_FREE_AT_EXIT: the sanitizer builds and
// the Valgrind script) free it as usual, so that the checker still sees
// every block given back and a real leak stays visible.
#pragma once

#include <utility>

namespace zavrin::cli {

template <typename T>
class LeftAtExit {
 public:
  template <typename... Args>
  explicit LeftAtExit(Args&&... args) : value_(new T(std::forward<Args>(args)...)) {}
  ~LeftAtExit() {
#ifdef ZAVRIN_FREE_AT_EXIT
    delete value_;
#endif
  }
  LeftAtExit(const LeftAtExit&) = delete;
  LeftAtExit& operator=(const LeftAtExit&) = delete;

  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  T* value_;
};

}  // namespace zavrin::cli
