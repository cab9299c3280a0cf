// The one way onto the window's thread from any other thread: a message
// posted to a message-only window of that thread, which runs the task when
// the thread's message loop dispatches it.
#pragma once

#include <windows.h>

#include "result.h"
#include "threads/task_runner.h"

namespace tarnwick::win32 {

class MainThread final : public TaskRunner {
 public:
  // Creates the message-only window on the calling thread, which must run
  // the message loop.
  static Result<std::unique_ptr<MainThread>> create();
  ~MainThread() override;
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  // Always deferred to the message loop, also when called on the window's
  // thread, so a task never runs inside the caller's stack. A task posted
  // once the window is gone is dropped.
  void post(std::function<void()> task) override;

  // Whether the caller is on the window's thread.
  bool isCurrent() const { return GetCurrentThreadId() == threadId_; }

 private:
  MainThread(HWND window, DWORD threadId) : window_(window), threadId_(threadId) {}
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_;
  DWORD threadId_;
};

}  // namespace tarnwick::win32
