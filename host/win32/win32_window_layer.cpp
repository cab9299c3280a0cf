// Win32 side of the window layer. Win32, WebView2 and portable C++ only.
#include "win32/win32_window_layer.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "platform/system.h"
#include "platform/win32/wide_text.h"
#include "win32/com_error.h"
#include "win32/fatal_error_box.h"
#include "win32/webview2_loader.h"

namespace tarnwick::win32 {

Result<std::unique_ptr<startup::WindowLayer>> Win32WindowLayer::start() {
  // S_FALSE, for a thread already in this apartment, is a success code and passes. A thread
  // already in the multithreaded apartment gives RPC_E_CHANGED_MODE and ends the start here.
  if (HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(joined))
    return fail("cannot initialise COM: " + comErrorText(joined));
  auto mainThread = MainThread::create();
  if (!mainThread) return fail(mainThread.error());
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<startup::WindowLayer>(new Win32WindowLayer(std::move(*mainThread)));
}

Status Win32WindowLayer::openMainWindow(startup::MainWindowRequest request) {
  // The loader first: without it no window is made at all.
  auto folder = platform::executableFolder();
  if (!folder) return fail(folder.error());
  auto createEnvironment = loadWebView2Loader(*folder);
  if (!createEnvironment) return fail(createEnvironment.error());
  auto dataFolder = platform::win32::wideFromUtf8(request.dataFolder);
  if (!dataFolder) return fail("cannot use the web view's data folder " + request.dataFolder + ": " + dataFolder.error());

  auto window = MainWindow::create({
      .settings = request.settings,
      .createWebView =
          [&, createEnvironment = *createEnvironment, dataFolder = std::move(*dataFolder)](HWND parent) {
            // The factory borrows `request` by reference and moves its drop handler out, so it
            // must run before openMainWindow returns, and no more than once.
            return WebView::create({
                .parent = parent,
                .createEnvironment = createEnvironment,
                .dataFolder = dataFolder,
                .injectedScript = request.injectedScript,
                .pages = request.pages,
                .router = request.router,
                .link = link_,
                .onFilesDropped = std::move(request.onFilesDropped),
                .onFatal =
                    [this](const std::string& description) {
                      // Later reports are dropped: the first one has already fixed the text and
                      // the exit status.
                      if (ending_) return;
                      ending_ = true;
                      const int status = startup::fatalStartupError(description);
                      // std::_Exit need not flush open C streams, so pending output is written out
                      // now.
                      std::fflush(nullptr);
                      // The box waits for the user, which a web view's event
                      // handler must not: it is shown from the message loop.
                      mainThread_->post([this, description, status] {
                        // `window_` is still null if the error comes before MainWindow::create has
                        // returned; the box then has no owner.
                        showFatalErrorBox(window_ ? window_->window() : nullptr, description);
                        std::_Exit(status);
                      });
                    },
            });
          },
      .onClosed =
          [this] {
            dialogOwner_ = nullptr;
            PostQuitMessage(0);
          },
  });
  if (!window) return fail(window.error());
  window_ = std::move(*window);
  dialogOwner_ = window_->window();
  return Done{};
}

void Win32WindowLayer::runUntilClosed() {
  MSG message;
  // A null window handle takes the messages of all windows of this thread, the dispatcher's
  // message-only one included, so posted tasks run here. GetMessageW gives 0 for WM_QUIT and -1 on
  // failure; `> 0` ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tarnwick::win32
