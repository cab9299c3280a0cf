// A quick answer handed straight to the thread that took the call.
//
// A service call is carried out on a worker thread, and its answer normally
// travels back through the main thread's event loop: a second wake-up of the
// main thread, which on a sequential page (the cleaner: one awaited call per
// file) costs as much as the call itself. While the main thread waits a short
// while for the answer instead, the worker hands it over directly and the
// main thread replies before it takes its next event; once the main thread
// has stopped waiting, the worker posts the answer the usual way.
//
// The wait begins with a short spin: most quick calls (a file removed, a
// folder tested) are answered within it, and a thread put to sleep costs
// tens of microseconds to wake, as much as the call itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "threads/spin_pause.h"

namespace tarnwick::bridge {

template <typename Answer>
class AnswerHandoff {
 public:
  // Worker side: true when the waiting thread has taken (or will take) the
  // answer; false once it has stopped waiting, and the answer stays with the
  // caller.
  bool offer(Answer& answer) {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Open) return false;
      answer_.emplace(std::move(answer));
      state_ = State::Offered;
      settled_.store(true, std::memory_order_release);
    }
    offered_.notify_one();
    return true;
  }

  // Receiving side: waits up to `limit` for an offer and answers it, spinning
  // for the first `spin` of it; after this call every later offer is refused.
  std::optional<Answer> await(std::chrono::microseconds limit, std::chrono::microseconds spin = {}) {
    using Clock = std::chrono::steady_clock;
    const auto spinUntil = Clock::now() + std::min(spin, limit);
    while (!settled_.load(std::memory_order_acquire) && Clock::now() < spinUntil) spinPause();

    std::unique_lock lock(mutex_);
    offered_.wait_for(lock, limit - std::min(spin, limit), [this] { return state_ != State::Open; });
    if (state_ == State::Offered) {
      state_ = State::Closed;
      return std::move(answer_);
    }
    state_ = State::Closed;
    return std::nullopt;
  }

  // Receiving side: the answer went back at once, on this thread; later
  // offers are refused, so nothing will wait for them.
  void close() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Open) state_ = State::Closed;
    settled_.store(true, std::memory_order_release);
  }

 private:
  enum class State { Open, Offered, Closed };

  std::mutex mutex_;
  std::condition_variable offered_;
  State state_ = State::Open;
  std::atomic<bool> settled_{false};  // no longer open; read without the lock while spinning
  std::optional<Answer> answer_;
};

}  // namespace tarnwick::bridge
