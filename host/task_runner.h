// Where work is carried out: the main thread (GTK's rule for everything that
// touches the window) or the pool of worker threads that wait on programs,
// files and dialogs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs the task later, on the runner's thread(s). Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
};

// A fixed set of threads taking tasks in order of posting. A thread that
// has finished a task may first watch the queue for `stayAwake` before it
// sleeps: waking a sleeping thread costs tens of microseconds, as much as a
// quick task, and a page that awaits one call after another posts the next
// shortly after the previous answer.
class WorkerPool final : public TaskRunner {
 public:
  explicit WorkerPool(unsigned threads, std::chrono::microseconds stayAwake = {});
  ~WorkerPool() override;  // finishes the queued tasks, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task) override;

 private:
  void work();

  // Watches the queue without the lock, up to `stayAwake_`; true when a task
  // came meanwhile.
  bool watchForTask() const;

  const std::chrono::microseconds stayAwake_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), readable without the lock
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tarnwick
