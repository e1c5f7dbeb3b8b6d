#include "ui/tk/handover.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace zavrin::tk {

HandoverQueue::HandoverQueue() : ui_thread_(Tcl_GetCurrentThread()), spare_(new_wake_event()) {}

HandoverQueue::WakeEvent* HandoverQueue::new_wake_event() {
  // Tcl frees a handled event with Tcl_Free, so it comes from Tcl_Alloc.
  WakeEvent* event = static_cast<WakeEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(WakeEvent))));
  event->header.proc = &HandoverQueue::on_event;
  event->header.nextPtr = nullptr;
  event->queue = this;
  return event;
}

HandoverQueue::~HandoverQueue() {
  destroyed_ = true;
  Tcl_DeleteEvents(&is_wake_event_of, this);
  if (idle_armed_) Tcl_CancelIdleCall(&HandoverQueue::on_idle, this);
  std::lock_guard<std::mutex> guard(mutex_);
  if (spare_) Tcl_Free(reinterpret_cast<char*>(spare_));
  spare_ = nullptr;
}

// Events still queued when the queue goes away must not find it.
int HandoverQueue::is_wake_event_of(Tcl_Event* event, ClientData queue) {
  return event->proc == &HandoverQueue::on_event && reinterpret_cast<WakeEvent*>(event)->queue == queue;
}

void HandoverQueue::post(Operation operation) {
  WakeEvent* wake = nullptr;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back(std::move(operation));
    if (!scheduled_) {
      scheduled_ = true;
      wake = spare_;
      spare_ = nullptr;
    }
  }
  if (wake) {
    Tcl_ThreadQueueEvent(ui_thread_, &wake->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(ui_thread_);
  }
}

std::size_t HandoverQueue::pending() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return queue_.size();
}

int HandoverQueue::on_event(Tcl_Event* event, int /*flags*/) {
  reinterpret_cast<WakeEvent*>(event)->queue->drain();
  return 1;  // handled: Tcl frees the event
}

void HandoverQueue::on_idle(ClientData data) {
  HandoverQueue* queue = static_cast<HandoverQueue*>(data);
  queue->idle_armed_ = false;
  queue->drain();
}

void HandoverQueue::drain() {
  if (draining_ || destroyed_) return;  // the outer drain goes on and re-arms
  draining_ = true;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + kSlice;
  auto operation_start = start;
  std::size_t ran = 0;
  for (;;) {
    Operation operation;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (queue_.empty()) break;
      operation = std::move(queue_.front());
      queue_.pop_front();
    }
    // An operation that fails must not unwind into Tcl's event loop (a C
    // caller); the next one still runs.
    try {
      operation();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ZavrinJSONAnalyzer: %s\n", error.what());
    }
    const auto now = std::chrono::steady_clock::now();
    if (stats_) record_operation(now - operation_start);
    operation_start = now;
    ++ran;
    if (now >= deadline) break;
  }
  if (stats_ && ran > 0) record_drain(operation_start - start);
  draining_ = false;
  finish_drain();
}

void HandoverQueue::record_operation(std::chrono::nanoseconds took) {
  ++stats_->operations;
  stats_->busy += took;
  if (took > stats_->longest_operation) stats_->longest_operation = took;
}

void HandoverQueue::record_drain(std::chrono::nanoseconds took) {
  ++stats_->drains;
  if (took > stats_->longest_drain) stats_->longest_drain = took;
}

void HandoverQueue::finish_drain() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!queue_.empty()) {
    // More to do: yield to drawing and input, then go on.
    if (!idle_armed_) {
      idle_armed_ = true;
      Tcl_DoWhenIdle(&HandoverQueue::on_idle, this);
    }
    return;
  }
  // Allocated under the lock is fine: Tcl_Alloc never calls back.
  if (spare_ == nullptr) spare_ = new_wake_event();
  scheduled_ = false;
}

}  // namespace zavrin::tk
