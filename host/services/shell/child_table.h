// The host-wide table of the children that the page started and that have
// not yet been reported as ended. In the host the table is never destroyed:
// it ends with the process's _Exit, after terminateAll() has ended every tree in
// it (on Windows the exit's closing of the job handles would end them too).
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/process.h"
#include "result.h"

namespace tarnwick::services::shell {

// One started child and the tree of programs it started. Its standard input
// is at its end from the start, so nothing can be written to it.
class RunningChild {
 public:
  explicit RunningChild(platform::ChildProcess process) : process_(std::move(process)) {}

  platform::ProcessId id() const { return process_.id(); }
  // Whether the child itself still runs.
  bool isRunning() { return !process_.hasEnded(); }
  // Ends the child, if it still runs, and everything it started.
  Status terminate() { return process_.terminate(); }
  // For the run's waiter only: blocks until the child itself has ended.
  Result<platform::ExitStatus> wait() { return process_.wait(); }

 private:
  platform::ChildProcess process_;
};

class ChildTable {
 public:
  // A start under way, from just before the process is created until its
  // child is in the table (or the start has failed). terminateAll() waits for
  // every start under way, so that no child can come into being unseen while
  // the host ends.
  class PendingStart {
   public:
    PendingStart(PendingStart&& other) noexcept : table_(std::exchange(other.table_, nullptr)) {}
    PendingStart& operator=(PendingStart&&) = delete;
    ~PendingStart();

   private:
    friend class ChildTable;
    explicit PendingStart(ChildTable& table) : table_(&table) {}
    ChildTable* table_;
  };

  // Announces a start; nothing once terminateAll() has run, and then no
  // process may be created.
  std::optional<PendingStart> beginStart();
  // Adds the child of a start. Once terminateAll() has run the child is
  // ended at once instead and the answer is false: it would outlive the host.
  [[nodiscard]] bool insert(PendingStart start, std::shared_ptr<RunningChild> child);
  // Removes the child's entry, unless its process id now names a newer child.
  void remove(const RunningChild& child);
  std::shared_ptr<RunningChild> find(platform::ProcessId id) const;
  std::size_t size() const;
  // For the end of the event loop: admits no new start, ends every child in
  // the table with all it started, ignoring failures, and returns once each start that was under
  // way has put its child in the table (and so ended it) or failed.
  void terminateAll();

 private:
  void finishStart();

  mutable std::mutex mutex_;
  std::condition_variable startFinished_;
  std::map<platform::ProcessId, std::shared_ptr<RunningChild>> children_;
  int startsUnderWay_ = 0;
  bool closed_ = false;
};

}  // namespace tarnwick::services::shell
