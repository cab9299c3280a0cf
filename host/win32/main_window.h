// The main window on Windows: a fixed-size, always-on-top window whose client
// area is one WebView2 web view showing the page. Created on the process's
// main thread from WindowSettings: 575 x 350 logical pixels times the scale of
// its monitor, centred on that monitor's work area, no sizing border and no
// maximise button, with the icon of the executable's resources; shown only
// once placed, sized and holding its web view.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "host_configuration.h"
#include "result.h"
#include "win32/web_view.h"

namespace tarnwick::win32 {

struct MainWindowParts {
  const WindowSettings& settings;
  // Makes the web view inside the window once it exists.
  std::function<Result<std::unique_ptr<WebView>>(HWND)> createWebView;
  std::function<void()> onClosed;
};

class MainWindow {
 public:
  static Result<std::unique_ptr<MainWindow>> create(MainWindowParts parts);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The owner of the message boxes; null once the window is gone. Any thread.
  HWND window() const { return window_.load(); }

 private:
  explicit MainWindow(MainWindowParts parts) : parts_(std::move(parts)) {}
  Status build();
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  MainWindowParts parts_;
  std::atomic<HWND> window_ = nullptr;
  std::unique_ptr<WebView> webView_;
  // The class brush, the page's colour: destroyed with the window object.
  HBRUSH background_ = nullptr;
};

}  // namespace tarnwick::win32
