// Where work is carried out: the main thread (GTK's rule for everything that
// touches the window) or the pool of worker threads that wait on programs,
// files and dialogs.
//
// Lifetime: the host's pool is never destroyed. The process ends (runHost,
// by _Exit) with its workers waiting or still at a call, which then gets no
// answer; only tests destroy a pool, which finishes its queue and joins.
#pragma once

#include <condition_variable>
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

// A fixed set of threads taking tasks in order of posting.
class WorkerPool final : public TaskRunner {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool() override;  // finishes the queued tasks, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task) override;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tarnwick
