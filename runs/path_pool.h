// The threads of one run: the paths of a run are independent of each other
// (a path's copies are folded in load order into that path's own base), so
// the paths are worked on side by side on a fixed number of threads, while
// the run's own thread hands over the results in the order they belong in.
//
// Each path is one base step, then its copies: a copy is loaded as soon as
// a thread is free (ahead of its fold, at most a few copies per path), and
// folded once the copies before it are folded and the base is there. The
// order of the steps inside a path is fixed, so what a path gives does not
// depend on the number of threads.
//
// With one job no thread is started: wait_folded does the steps itself, on
// the caller's thread, exactly when the caller needs them, path by path and
// copy by copy, as a serial run does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zavrin {

// The number of threads a run uses when `requested` are asked for: one per
// core for 0 (at least one).
std::size_t resolved_jobs(std::size_t requested);

// The work of one run, step by step. The pool calls each step once, and
// every step of a path after the ones it depends on: the fold of copy k
// after the base, the load of copy k and the fold of copy k - 1; the
// finish after the last fold. The base, the folds and the finish of a path
// never run alongside each other, but the loads of its copies run
// alongside all of them (that is the reading ahead): a load may touch only
// what belongs to its copy. Steps of different paths run at the same time
// on different threads: they may share nothing that changes.
class PathSteps {
 public:
  virtual ~PathSteps() = default;
  virtual void load_base(std::size_t path) = 0;
  virtual void load_copy(std::size_t path, std::size_t copy) = 0;
  virtual void fold_copy(std::size_t path, std::size_t copy) = 0;
  // After the path's last fold: drop what only the folds needed.
  virtual void finish_path(std::size_t path) = 0;
};

struct PathSize {
  std::size_t copies = 0;
  // About how much work the path is (the bytes of its files): the heaviest
  // paths start first, so that the longest chain of folds does not start
  // last.
  std::uint64_t weight = 0;
};

class PathPool {
 public:
  PathPool(std::vector<PathSize> paths, PathSteps& steps, std::size_t jobs);
  // Stops the threads (a step under way is finished first) and joins them.
  ~PathPool();
  PathPool(const PathPool&) = delete;
  PathPool& operator=(const PathPool&) = delete;

  // Returns once copy `copy` of `path` is folded: what the fold made may be
  // read from then on. Rethrows what a step threw, on any path.
  void wait_folded(std::size_t path, std::size_t copy);

  // Returns once `path` is finished: its finish_path has run.
  void wait_finished(std::size_t path);

  // Returns once every path is finished (or rethrows, as above).
  void wait_all();

 private:
  enum class Step { None, Base, Load, Fold, Finish };
  struct PathState {
    bool started = false;
    bool base_done = false;
    bool busy_folding = false;  // a fold or the finish is under way
    bool finished = false;
    std::size_t loads_started = 0;
    std::size_t folded = 0;
    std::vector<char> loaded;
  };
  struct Picked {
    Step step = Step::None;
    std::size_t path = 0;
    std::size_t copy = 0;
  };

  void work();
  Picked pick();
  void run_step(const Picked& picked);
  void done(const Picked& picked);
  void run_serially_until(std::size_t path, std::size_t copy);
  void fail(std::exception_ptr failure);
  void rethrow_failure();

  std::vector<PathSize> sizes_;
  PathSteps& steps_;
  std::size_t read_ahead_ = 1;
  std::vector<PathState> state_;
  // Paths in the order they are started: heaviest first.
  std::vector<std::size_t> order_;
  std::size_t next_start_ = 0;
  // Started, not yet finished, in the order they were started.
  std::vector<std::size_t> active_;
  std::size_t unfinished_ = 0;

  std::mutex mutex_;
  std::condition_variable work_ready_;  // for the threads: a step may be ready
  std::condition_variable step_done_;   // for the waiting caller
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace zavrin
