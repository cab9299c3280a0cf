// The one way onto GTK's main thread from any other thread.
#pragma once

#include "threads/task_runner.h"

namespace tarnwick::gtk {

class MainThread final : public TaskRunner {
 public:
  // Always deferred to the main loop, also when called on the main thread, so
  // a task never runs inside the caller's stack.
  void post(std::function<void()> task) override;
};

}  // namespace tarnwick::gtk
