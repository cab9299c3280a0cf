/*
 * Runs posted tasks on worker threads that share one queue under a mutex. post adds a task and
 * wakes one thread; work takes tasks off the front and runs them outside the lock, so a slow task
 * does not hold up posting.
 */
#include "task_runner.h"

#include "spin_pause.h"

namespace tarnwick {

WorkerPool::WorkerPool(unsigned threads, std::chrono::microseconds stayAwake) : stayAwake_(stayAwake) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    queued_.store(queue_.size(), std::memory_order_release);
  }
  wake_.notify_one();
}

bool WorkerPool::watchForTask() const {
  if (stayAwake_.count() == 0) return false;
  const auto until = std::chrono::steady_clock::now() + stayAwake_;
  while (queued_.load(std::memory_order_acquire) == 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    spinPause();
  }
  return true;
}

void WorkerPool::work() {
  bool justWorked = false;
  for (;;) {
    // The answer is not needed: another thread may take the task first, so the wait below checks
    // again under the lock.
    if (justWorked) watchForTask();
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // An empty queue here means stopping_ is set; tasks still queued are run first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
    }
    task();
    justWorked = true;
  }
}

}  // namespace tarnwick
