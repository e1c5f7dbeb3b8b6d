// Work on a thread of its own, for the deep documents: worker threads get
// the smallest stacks the program's runs ever have, so a reader or a walk
// that recursed once per level of nesting would overflow there first.
#pragma once

#include <thread>
#include <utility>

namespace zavrin::test {

// Runs `work` on a new thread and waits for it to end.
template <typename Work>
void on_worker_thread(Work&& work) {
  std::thread worker(std::forward<Work>(work));
  worker.join();
}

}  // namespace zavrin::test
