// The host's start-up, the same on every platform: the configuration, the
// scopes and service modules, the router and the child table, then the main
// window of the platform's window layer and its event loop, then the end of
// the programs the page started. A platform's main builds its window layer
// and hands it to runHost.
//
// Lifetime: everything runHost builds (the configuration and scopes, the
// modules, the router, the worker pool, the window layer with its window,
// page link and dialog presenter) lives until the process ends. runHost never
// returns and ends the process by _Exit once the loop is over and the page's
// programs have been ended: none of them is destroyed, and no thread is
// joined. What must end before that (the window, a document's callbacks) is
// told so where it ends, not by a destructor.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/page_request_handler.h"
#include "bridge/page_link.h"
#include "bridge/router.h"
#include "host_configuration.h"
#include "result.h"
#include "services/dialog/dialog_presenter.h"

namespace tarnwick::startup {

// What the window layer needs to open the main window.
struct MainWindowRequest {
  const WindowSettings& settings;
  std::string dataFolder;  // native path of the web view's data folder, which exists
  const char* injectedScript;
  const assets::PageRequestHandler& pages;
  bridge::Router& router;
  // Native paths of files and folders dropped on the window.
  std::function<void(const std::vector<std::filesystem::path>&)> onFilesDropped;
};

// One platform's window, web view, main-thread dispatcher and event loop.
class WindowLayer {
 public:
  virtual ~WindowLayer() = default;
  // Scheme and host of the page origin, the only documents that may call.
  virtual std::string pageOrigin() const = 0;
  // The way into the page for calls routed without a document's own link.
  virtual bridge::PageLink& page() = 0;
  // Shows the "Dialog" module's boxes, owned by the main window.
  virtual services::dialog::DialogPresenter& dialogs() = 0;
  // Creates the main window with its web view, shows it once placed and
  // sized, and starts loading the page.
  virtual Status openMainWindow(MainWindowRequest request) = 0;
  // Runs the event loop until the main window has been closed.
  virtual void runUntilClosed() = 0;
};

// Writes the fixed sentence and the description to standard error; returns
// the failure status to end with.
int fatalStartupError(const std::string& description);

// The page the host serves: its files and the bridge script injected into
// every document. The executable links one (host/CMakeLists.txt,
// tarnwick_page_library).
struct Page {
  const assets::AssetStore& store;
  const char* injectedScript;
};

// Starts the window system (on the calling thread, which must be the
// process's main thread); failing that is a fatal start-up error.
using WindowLayerFactory = std::function<Result<std::unique_ptr<WindowLayer>>()>;

// Shows a fatal start-up error to the user, where standard error reaches
// nobody (a windowed program); returns once the user has seen it.
using FatalErrorNotice = std::function<void(const std::string& description)>;

// Runs the host to its end and ends the process: with status 0 once the main
// window has been closed, with a failure status on a fatal start-up error,
// which goes to standard error and, when given, to `notice`.
[[noreturn]] void runHost(const Page& page, const WindowLayerFactory& startWindowSystem,
                          const FatalErrorNotice& notice = {});

}  // namespace tarnwick::startup
