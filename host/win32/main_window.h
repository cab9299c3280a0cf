// The main window on Windows: a fixed-size, always-on-top window whose client
// area is one WebView2 web view showing the page. Not built yet.
//
// What it needs, and why it is not here: the WebView2 SDK (its COM interface
// headers and the loader that finds the installed runtime), which cannot be
// obtained on the machines this project builds on. The declarations below are
// the interface the rest of the Windows host will be written against; the
// Windows build compiles no implementation of them and links no host.
//
// The implementation will:
// - create the window on the process's main thread from WindowSettings
//   (575 x 350 logical pixels at the monitor's DPI, centred, no sizing
//   border, always on top), with the window icon from the executable's
//   resources (host/win32/tarnwick.rc);
// - create the WebView2 environment on the runtime installed on the system,
//   leaving WEBVIEW2_BROWSER_EXECUTABLE_FOLDER untouched, with its user data
//   in `dataFolder`;
// - answer every request under the page origin from the asset store
//   (WebResourceRequested), inject the bridge script at document start
//   (AddScriptToExecuteOnDocumentCreated), carry page calls from
//   WebMessageReceived to the router and answers back with PostWebMessage
//   (assets/page_request_handler.h, bridge/router.h);
// - post work onto the main thread through one message-only window (the
//   TaskRunner of this platform), the only way onto the window's thread;
// - give the task dialogs their owner (platform/win32/task_dialog_presenter.h)
//   and keep its message loop running while a box is open;
// - report dropped files, and the window's end, through the callbacks below.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/page_request_handler.h"
#include "bridge/router.h"
#include "host_configuration.h"
#include "result.h"
#include "task_runner.h"

namespace tarnwick::win32 {

struct MainWindowParts {
  const WindowSettings& settings;
  std::string dataFolder;  // the web view's user data folder (UTF-8)
  const char* injectedScript;
  const assets::PageRequestHandler& pages;
  bridge::Router& router;
  // Paths (UTF-8) of files and folders dropped on the window.
  std::function<void(const std::vector<std::string>&)> onFilesDropped;
  std::function<void()> onClosed;
};

class MainWindow {
 public:
  // Creates and shows the window and starts loading the page. Main thread.
  static Result<std::unique_ptr<MainWindow>> create(MainWindowParts parts);
  ~MainWindow();

  // The owner of the message boxes; null once the window is gone.
  HWND window() const;

  // The one thread-safe way onto the window's thread.
  TaskRunner& mainThread();
};

}  // namespace tarnwick::win32
