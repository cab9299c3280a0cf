// Threads for work that blocks for as long as it takes (a child's output
// streams, the wait for its end): every task starts at once, on a thread of
// its own. Starting a thread costs far more than waking one, so a thread
// that has finished its task stands by for a while to take the next.
//
// Lifetime: the process's set (shared()) is never destroyed: the process
// ends (by _Exit) with its threads standing by or at a task. A set of one's
// own, as tests make, ends its threads and waits for them when destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarnwick {

class StandbyThreads {
 public:
  explicit StandbyThreads(std::chrono::milliseconds standBy) : standBy_(standBy) {}
  // Waits for the tasks under way to finish and for every thread to end.
  ~StandbyThreads();
  StandbyThreads(const StandbyThreads&) = delete;
  StandbyThreads& operator=(const StandbyThreads&) = delete;

  // The process's set. It is never destroyed: threads may still stand by
  // when the process ends.
  static StandbyThreads& shared();

  // Runs the task at once on a standing-by thread, or on a new one. Throws
  // std::system_error when no thread can be started; the task is then not run.
  void start(std::function<void()> task);

  // The tasks started and not yet finished.
  std::size_t busy() const;

 private:
  void serve(std::function<void()> task);

  const std::chrono::milliseconds standBy_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable threadEnded_;
  std::deque<std::function<void()>> queue_;  // each taken by a thread standing by
  std::size_t standingBy_ = 0;
  std::size_t busy_ = 0;
  std::size_t threads_ = 0;
  bool closing_ = false;
};

}  // namespace tarnwick
