// The host-wide table of the children that the page started and that have
// not yet been reported as ended.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/process.h"
#include "result.h"

namespace tarnwick::services::shell {

// One started child: its process and the write end of its standard input,
// which stays open (and empty unless written to) for the child's whole life.
class RunningChild {
 public:
  RunningChild(platform::ChildProcess process, platform::WriteEnd input)
      : process_(std::move(process)), input_(std::move(input)) {}

  platform::ProcessId id() const { return process_.id(); }
  // Writes of several callers do not interleave.
  Status writeInput(std::string_view bytes);
  // Ends the child at once; nothing happens once it has been reaped.
  Status terminate() { return process_.terminate(); }
  // For the run's waiter only: blocks until the child has ended, and reaps it.
  Result<platform::ExitStatus> wait() { return process_.wait(); }

 private:
  platform::ChildProcess process_;
  std::mutex inputMutex_;
  platform::WriteEnd input_;
};

class ChildTable {
 public:
  // Adds a started child. Fails once terminateAll() has run: the host is
  // ending, and a child started now would outlive it.
  [[nodiscard]] bool insert(std::shared_ptr<RunningChild> child);
  // Removes the child's entry, unless its process id now names a newer child.
  void remove(const RunningChild& child);
  std::shared_ptr<RunningChild> find(platform::ProcessId id) const;
  std::size_t size() const;
  // For the end of the event loop: ends every child in the table, ignoring
  // failures, and admits no new child.
  void terminateAll();

 private:
  mutable std::mutex mutex_;
  std::map<platform::ProcessId, std::shared_ptr<RunningChild>> children_;
  bool closed_ = false;
};

}  // namespace tarnwick::services::shell
