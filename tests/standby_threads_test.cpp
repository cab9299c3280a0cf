/*
 * Checks that StandbyThreads runs blocking tasks side by side, reuses its finished threads and
 * drops a task's captures once it is done. A Gate keeps tasks in place while the test counts them
 * and notes their threads, and awaitIdle() then confirms that they have all finished.
 */
#include "threads/standby_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until it is opened, counting who arrived.
class Gate {
 public:
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    // A set, so two tasks run by one thread would leave a single entry.
    ids_.insert(std::this_thread::get_id());
    changed_.notify_all();
    // The gate never closes again, so a task arriving after open() passes straight through.
    changed_.wait(lock, [this] { return open_; });
  }
  bool awaitArrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::set<std::thread::id> ids() {
    std::lock_guard lock(mutex_);
    return ids_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
  std::set<std::thread::id> ids_;
};

// Polls busy() every millisecond and gives up with false after 20 seconds, so a stuck task fails
// the test instead of hanging it here.
bool awaitIdle(const StandbyThreads& threads) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (threads.busy() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(StandbyThreads, EveryTaskStartsAtOnceAndFinishedThreadsTakeTheNext) {
  StandbyThreads threads(60s);
  // Three tasks that all block: none may wait for another to finish.
  Gate first;
  for (int i = 0; i < 3; ++i) threads.start([&first] { first.arriveAndWait(); });
  ASSERT_TRUE(first.awaitArrivals(3));
  EXPECT_EQ(threads.busy(), 3u);
  first.open();
  // All three threads must be free before the second round, or a task could rightly get a new
  // thread and the sets of ids would differ.
  ASSERT_TRUE(awaitIdle(threads));

  // The next three run on the threads standing by, each on its own.
  Gate second;
  for (int i = 0; i < 3; ++i) threads.start([&second] { second.arriveAndWait(); });
  ASSERT_TRUE(second.awaitArrivals(3));
  EXPECT_EQ(second.ids(), first.ids());
  second.open();
  ASSERT_TRUE(awaitIdle(threads));
}

TEST(StandbyThreads, ATaskLetsGoOfWhatItHeldWhenItFinishes) {
  StandbyThreads threads(60s);
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watched = held;
  // The move leaves the task as the only owner, so `watched` expires only once the task's captures
  // are destroyed.
  threads.start([held = std::move(held)] {});
  // No further wait follows, so busy() may reach zero only after the captures are gone, not merely
  // after the task has returned.
  ASSERT_TRUE(awaitIdle(threads));
  EXPECT_TRUE(watched.expired()) << "nothing of the task stays with the thread standing by";
}

}  // namespace
}  // namespace tarnwick
