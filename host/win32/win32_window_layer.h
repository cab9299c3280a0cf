// The window layer on Windows: the main window, its WebView2 web view, the
// main-thread dispatcher (a message-only window) and the thread's message
// loop.
//
// Lifetime: the layer and all it holds end with the process (runHost ends it
// by _Exit). The window ends before that, when the user closes it, on the
// main thread (WM_DESTROY): the web view goes with it, the link stops
// posting and the boxes are given no owner from then on. Tasks still queued
// for the main thread when the loop ends never run.
#pragma once

#include <atomic>
#include <memory>

#include "platform/win32/task_dialog_presenter.h"
#include "startup/host_startup.h"
#include "win32/main_thread.h"
#include "win32/main_window.h"
#include "win32/web_message_link.h"

namespace tarnwick::win32 {

class Win32WindowLayer final : public startup::WindowLayer {
 public:
  // Joins the thread to COM's single-threaded apartment, as WebView2 needs,
  // and creates the dispatcher. The calling thread runs the message loop.
  static Result<std::unique_ptr<startup::WindowLayer>> start();

  std::string pageOrigin() const override { return kPageOrigin; }
  bridge::PageLink& page() override { return link_; }
  services::dialog::DialogPresenter& dialogs() override { return dialogs_; }
  Status openMainWindow(startup::MainWindowRequest request) override;
  void runUntilClosed() override;

 private:
  explicit Win32WindowLayer(std::unique_ptr<MainThread> mainThread) : mainThread_(std::move(mainThread)) {}

  std::unique_ptr<MainThread> mainThread_;
  WebMessageLink link_{*mainThread_};
  std::unique_ptr<MainWindow> window_;
  // A fatal error of the web view is being shown; the process ends with it.
  bool ending_ = false;
  // The owner of the boxes: the main window while it exists. Read on the
  // worker that shows a box.
  std::atomic<HWND> dialogOwner_ = nullptr;
  platform::win32::TaskDialogPresenter dialogs_{[this] { return dialogOwner_.load(); }};
};

}  // namespace tarnwick::win32
