#include "runs/path_pool.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

namespace zavrin {

std::size_t resolved_jobs(std::size_t requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

PathPool::PathPool(std::vector<PathSize> paths, PathSteps& steps, std::size_t jobs)
    : sizes_(std::move(paths)), steps_(steps), state_(sizes_.size()) {
  for (std::size_t p = 0; p < sizes_.size(); ++p) {
    state_[p].loaded.assign(sizes_[p].copies, 0);
    // A path without copies has nothing to fold and nothing to hand over.
    if (sizes_[p].copies == 0) {
      state_[p].finished = true;
    } else {
      ++unfinished_;
    }
  }
  // No more threads than there are copies to load: a small run does not
  // start a thread per core for a handful of files.
  std::size_t copies = 0;
  for (const PathSize& size : sizes_) copies += size.copies;
  jobs = std::min(jobs, copies);
  if (jobs <= 1) return;

  order_.resize(sizes_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  // Ties keep the run's own order, so that equal paths start as met.
  std::stable_sort(order_.begin(), order_.end(),
                   [this](std::size_t a, std::size_t b) { return sizes_[a].weight > sizes_[b].weight; });
  // As many copies ahead of a path's fold as there are threads: a path that
  // is most of the work then keeps every thread loading for it, while the
  // memory held stays a few copies per path under way.
  read_ahead_ = jobs;
  // A system that cannot give another thread (its address space nearly
  // used up, say) gets the work done on the threads it gave, or on the
  // caller's alone: the result is the same either way.
  threads_.reserve(jobs);
  for (std::size_t i = 0; i < jobs; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

PathPool::~PathPool() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PathPool::wait_folded(std::size_t path, std::size_t copy) {
  if (threads_.empty()) {
    run_serially_until(path, copy);
    return;
  }
  std::unique_lock<std::mutex> hold(mutex_);
  step_done_.wait(hold, [&] { return failure_ || state_[path].folded > copy; });
  rethrow_failure();
}

void PathPool::wait_finished(std::size_t path) {
  if (threads_.empty()) {
    if (sizes_[path].copies > 0) run_serially_until(path, sizes_[path].copies - 1);
    return;
  }
  std::unique_lock<std::mutex> hold(mutex_);
  step_done_.wait(hold, [&] { return failure_ || state_[path].finished; });
  rethrow_failure();
}

void PathPool::wait_all() {
  if (threads_.empty()) {
    for (std::size_t p = 0; p < sizes_.size(); ++p) {
      if (sizes_[p].copies > 0) run_serially_until(p, sizes_[p].copies - 1);
    }
    return;
  }
  std::unique_lock<std::mutex> hold(mutex_);
  step_done_.wait(hold, [&] { return failure_ || unfinished_ == 0; });
  rethrow_failure();
}

void PathPool::fail(std::exception_ptr failure) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!failure_) failure_ = std::move(failure);
    stopping_ = true;
  }
  work_ready_.notify_all();
  step_done_.notify_all();
}

void PathPool::rethrow_failure() {
  if (failure_) std::rethrow_exception(failure_);
}

void PathPool::run_serially_until(std::size_t path, std::size_t copy) {
  PathState& state = state_[path];
  if (!state.started) {
    state.started = true;
    steps_.load_base(path);
    state.base_done = true;
  }
  while (state.folded <= copy) {
    steps_.load_copy(path, state.folded);
    steps_.fold_copy(path, state.folded);
    ++state.folded;
  }
  if (state.folded == sizes_[path].copies && !state.finished) {
    steps_.finish_path(path);
    state.finished = true;
    --unfinished_;
  }
}

void PathPool::work() {
  for (;;) {
    Picked picked;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      for (;;) {
        if (stopping_ || unfinished_ == 0) return;
        picked = pick();
        if (picked.step != Step::None) break;
        work_ready_.wait(hold);
      }
    }
    try {
      run_step(picked);
    } catch (...) {
      fail(std::current_exception());
      return;
    }
    done(picked);
  }
}

// Called with the mutex held. Folds first (they free memory and hold up
// the hand-over), then loads of the paths under way, then a new path.
PathPool::Picked PathPool::pick() {
  for (std::size_t path : active_) {
    PathState& state = state_[path];
    if (state.busy_folding || !state.base_done || state.folded >= sizes_[path].copies) continue;
    if (!state.loaded[state.folded]) continue;
    state.busy_folding = true;
    return {Step::Fold, path, state.folded};
  }
  for (std::size_t path : active_) {
    PathState& state = state_[path];
    if (state.loads_started >= sizes_[path].copies) continue;
    if (state.loads_started - state.folded >= read_ahead_) continue;
    return {Step::Load, path, state.loads_started++};
  }
  while (next_start_ < order_.size() && state_[order_[next_start_]].finished) ++next_start_;
  if (next_start_ < order_.size()) {
    const std::size_t path = order_[next_start_++];
    state_[path].started = true;
    active_.push_back(path);
    return {Step::Base, path, 0};
  }
  return {};
}

void PathPool::run_step(const Picked& picked) {
  switch (picked.step) {
    case Step::Base:
      steps_.load_base(picked.path);
      break;
    case Step::Load:
      steps_.load_copy(picked.path, picked.copy);
      break;
    case Step::Fold:
      steps_.fold_copy(picked.path, picked.copy);
      break;
    case Step::Finish:
      steps_.finish_path(picked.path);
      break;
    case Step::None:
      break;
  }
}

void PathPool::done(const Picked& picked) {
  Picked finish;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    PathState& state = state_[picked.path];
    switch (picked.step) {
      case Step::Base:
        state.base_done = true;
        break;
      case Step::Load:
        state.loaded[picked.copy] = 1;
        break;
      case Step::Fold:
        ++state.folded;
        if (state.folded == sizes_[picked.path].copies) {
          // The path's last fold: this thread also drops what it held,
          // while the fold's result can already be handed over.
          finish = {Step::Finish, picked.path, 0};
        } else {
          state.busy_folding = false;
        }
        break;
      case Step::Finish:
        state.finished = true;
        state.busy_folding = false;
        active_.erase(std::find(active_.begin(), active_.end(), picked.path));
        --unfinished_;
        break;
      case Step::None:
        break;
    }
  }
  work_ready_.notify_all();
  step_done_.notify_all();
  if (finish.step == Step::None) return;
  try {
    run_step(finish);
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  done(finish);
}

}  // namespace zavrin
