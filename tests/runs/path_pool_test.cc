#include "runs/path_pool.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavrin::test {
namespace {

// Records every step and checks, as it happens, the order the pool
// promises: the base and a copy's load before its fold, folds in order,
// the finish last, and never the base, a fold or the finish of one path
// alongside another of them (loads may run alongside anything).
class CheckedSteps : public PathSteps {
 public:
  explicit CheckedSteps(const std::vector<PathSize>& sizes) : paths_(sizes.size()) {
    for (std::size_t p = 0; p < sizes.size(); ++p) paths_[p].loaded.assign(sizes[p].copies, 0);
  }

  void load_base(std::size_t path) override {
    enter(path, "base");
    paths_[path].base = true;
    leave(path);
  }
  void load_copy(std::size_t path, std::size_t copy) override {
    if (paths_[path].loaded[copy]) fault("copy loaded twice");
    paths_[path].loaded[copy] = 1;
  }
  void fold_copy(std::size_t path, std::size_t copy) override {
    enter(path, "fold");
    Path& state = paths_[path];
    if (!state.base) fault("fold before the base");
    if (!state.loaded[copy]) fault("fold before the load");
    if (state.folded != copy) fault("fold out of order");
    if (path == throw_at_path) throw std::runtime_error("step failed");
    ++state.folded;
    leave(path);
  }
  void finish_path(std::size_t path) override {
    enter(path, "finish");
    if (paths_[path].folded != paths_[path].loaded.size()) fault("finish before the last fold");
    ++paths_[path].finishes;
    leave(path);
  }

  std::vector<std::string> faults() {
    std::lock_guard<std::mutex> hold(lock_);
    return faults_;
  }
  std::size_t folded(std::size_t path) const { return paths_[path].folded; }
  std::size_t finishes(std::size_t path) const { return paths_[path].finishes; }
  bool base_loaded(std::size_t path) const { return paths_[path].base; }

  std::size_t throw_at_path = static_cast<std::size_t>(-1);

 private:
  struct Path {
    bool base = false;
    std::vector<char> loaded;  // one byte each: loads of one path run side by side
    std::size_t folded = 0;
    std::size_t finishes = 0;
    bool busy = false;  // touched under lock_ only
  };

  void enter(std::size_t path, const char* step) {
    std::lock_guard<std::mutex> hold(lock_);
    if (paths_[path].busy) faults_.push_back(std::string("two steps of one path at once: ") + step);
    paths_[path].busy = true;
  }
  void leave(std::size_t path) {
    std::lock_guard<std::mutex> hold(lock_);
    paths_[path].busy = false;
  }
  void fault(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    faults_.push_back(what);
  }

  std::vector<Path> paths_;
  std::mutex lock_;
  std::vector<std::string> faults_;
};

std::vector<PathSize> mixed_sizes() {
  // A heavy path with many copies met late, light ones, one without copies.
  std::vector<PathSize> sizes;
  for (std::size_t p = 0; p < 12; ++p) sizes.push_back({1 + p % 4, 10 + p});
  sizes.push_back({0, 5});
  sizes.push_back({30, 1000});
  return sizes;
}

TEST(PathPool, EveryNumberOfThreadsKeepsTheOrderOfEachPathsSteps) {
  for (std::size_t jobs : {1, 2, 3, 8, 64}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const std::vector<PathSize> sizes = mixed_sizes();
    CheckedSteps steps(sizes);
    {
      PathPool pool(sizes, steps, jobs);
      // Waiting in the hand-over order, as a run does.
      for (std::size_t p = 0; p < sizes.size(); ++p) {
        for (std::size_t c = 0; c < sizes[p].copies; ++c) {
          pool.wait_folded(p, c);
          EXPECT_GT(steps.folded(p), c);
        }
      }
      pool.wait_all();
    }
    EXPECT_EQ(steps.faults(), std::vector<std::string>{});
    for (std::size_t p = 0; p < sizes.size(); ++p) {
      EXPECT_EQ(steps.folded(p), sizes[p].copies);
      EXPECT_EQ(steps.finishes(p), sizes[p].copies > 0 ? 1u : 0u) << p;
    }
  }
}

TEST(PathPool, OneJobDoesOnlyWhatTheCallerWaitsFor) {
  const std::vector<PathSize> sizes = {{2, 1}, {3, 1}};
  CheckedSteps steps(sizes);
  PathPool pool(sizes, steps, 1);
  pool.wait_folded(1, 0);
  EXPECT_FALSE(steps.base_loaded(0));
  EXPECT_EQ(steps.folded(1), 1u);
  EXPECT_EQ(steps.finishes(1), 0u);
  pool.wait_finished(1);
  EXPECT_EQ(steps.finishes(1), 1u);
  EXPECT_FALSE(steps.base_loaded(0));
}

TEST(PathPool, AFailedStepReachesTheWaitingCallerWhateverItWaitsFor) {
  for (std::size_t jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const std::vector<PathSize> sizes = mixed_sizes();
    CheckedSteps steps(sizes);
    steps.throw_at_path = 3;
    PathPool pool(sizes, steps, jobs);
    // With threads the failure may come before the awaited fold is done;
    // without, exactly at the path that fails.
    EXPECT_THROW(
        {
          for (std::size_t p = 0; p < sizes.size(); ++p) {
            if (sizes[p].copies > 0) pool.wait_finished(p);
          }
        },
        std::runtime_error);
    if (jobs > 1) {
      EXPECT_THROW(pool.wait_all(), std::runtime_error);
    }
  }
}

}  // namespace
}  // namespace zavrin::test
