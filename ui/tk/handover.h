// The hand-over from a worker thread to the UI thread.
//
// A worker posts operations; the UI thread runs them one at a time, in
// posting order. The worker never calls into Tcl beyond waking the loop:
// when the queue turns non-empty it queues one Tcl event for the UI thread
// (allocated beforehand on the UI thread) and alerts its notifier, since an
// alert alone does not wake the loop. The UI thread drains for a few
// milliseconds, then re-arms itself as an idle handler, so that the window
// keeps drawing and answering clicks during a run of thousands of files.
//
// Draining is guarded against re-entry: an operation may run
// "update idletasks" (progress) or a nested event loop (a message box),
// which can call the drain again; the inner call returns at once and the
// outer one goes on.
#pragma once

#include <tcl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zavrin::tk {

// What the drains cost the UI thread, for the window benchmark: filled only
// while a HandoverQueue measures into it.
struct HandoverStats {
  std::size_t operations = 0;
  std::size_t drains = 0;
  std::chrono::nanoseconds busy{0};               // all operations together
  std::chrono::nanoseconds longest_operation{0};  // one operation
  std::chrono::nanoseconds longest_drain{0};      // one drain: how long input waits at most
};

class HandoverQueue {
 public:
  using Operation = std::function<void()>;

  // Constructed on the UI thread, whose event loop runs the operations.
  HandoverQueue();
  ~HandoverQueue();
  HandoverQueue(const HandoverQueue&) = delete;
  HandoverQueue& operator=(const HandoverQueue&) = delete;

  // Any thread.
  void post(Operation operation);

  // UI thread: runs queued operations until none is left or the time slice
  // is used up. Called by the queued event and the idle handler; tests may
  // call it too.
  void drain();

  // Operations not yet run (any thread).
  std::size_t pending() const;

  // How long one drain may run before it yields to the event loop.
  static constexpr std::chrono::milliseconds kSlice{8};

  // UI thread: adds the cost of every following drain to `stats` (null
  // stops it). The drain reads the clock after each operation anyway, so
  // measuring adds no clock reads.
  void measure_into(HandoverStats* stats) { stats_ = stats; }

 private:
  struct WakeEvent {
    Tcl_Event header;  // must come first: Tcl frees the event as a Tcl_Event
    HandoverQueue* queue;
  };
  // A wake event of this queue, allocated as Tcl wants its events.
  WakeEvent* new_wake_event();
  static int on_event(Tcl_Event* event, int flags);
  static void on_idle(ClientData data);
  static int is_wake_event_of(Tcl_Event* event, ClientData queue);
  void finish_drain();
  void record_operation(std::chrono::nanoseconds took);
  void record_drain(std::chrono::nanoseconds took);

  Tcl_ThreadId ui_thread_;
  mutable std::mutex mutex_;
  std::deque<Operation> queue_;
  // A drain is sure to follow (an event is queued, an idle handler armed,
  // or a drain is running). Guarded by mutex_.
  bool scheduled_ = false;
  // The event the worker queues next; allocated on the UI thread whenever
  // scheduled_ turns false, so the worker never allocates Tcl memory.
  WakeEvent* spare_ = nullptr;
  // UI thread only.
  bool draining_ = false;
  bool idle_armed_ = false;
  bool destroyed_ = false;
  HandoverStats* stats_ = nullptr;
};

}  // namespace zavrin::tk
