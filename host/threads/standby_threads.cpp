/*
 * Runs each task at once, on a thread standing by or on a new detached one. Each thread loops in
 * serve(): it runs its task, stands by for up to standBy_, then takes a queued task or ends. The
 * counters, the queue and closing_ are shared under mutex_, which is not held while a task runs.
 */
#include "threads/standby_threads.h"

#include <thread>
#include <utility>

namespace tarnwick {

StandbyThreads& StandbyThreads::shared() {
  static auto* threads = new StandbyThreads(std::chrono::seconds(10));
  return *threads;
}

StandbyThreads::~StandbyThreads() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  wake_.notify_all();
  threadEnded_.wait(lock, [this] { return threads_ == 0; });
}

void StandbyThreads::start(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++busy_;
    // Each queued task has a thread of its own standing by to take it.
    if (standingBy_ > queue_.size()) {
      queue_.push_back(std::move(task));
      wake_.notify_one();
      return;
    }
    ++threads_;
  }
  try {
    std::thread([this, task = std::move(task)]() mutable { serve(std::move(task)); }).detach();
  } catch (...) {
    std::lock_guard lock(mutex_);
    --busy_;
    --threads_;
    throw;
  }
}

std::size_t StandbyThreads::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void StandbyThreads::serve(std::function<void()> task) {
  for (;;) {
    task();
    task = nullptr;  // lets go of what the task held before standing by
    std::unique_lock lock(mutex_);
    --busy_;
    ++standingBy_;
    wake_.wait_for(lock, standBy_, [this] { return closing_ || !queue_.empty(); });
    --standingBy_;
    // The queue decides, not the reason for waking: a task queued just as the time ran out, or
    // before closing, is still run.
    if (queue_.empty()) {
      --threads_;
      threadEnded_.notify_all();
      return;
    }
    task = std::move(queue_.front());
    queue_.pop_front();
  }
}

}  // namespace tarnwick
