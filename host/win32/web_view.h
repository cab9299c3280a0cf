// The WebView2 web view that fills the main window: the environment on the
// runtime installed on the system, the controller inside the window, and on
// its view the page origin's request filter, the bridge script, the message
// channel and the navigation rules.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assets/page_request_handler.h"
#include "bridge/router.h"
#include "result.h"
#include "win32/com_handler.h"
#include "win32/dropped_files.h"
#include "win32/web_message_link.h"
#include "win32/webview2_loader.h"

namespace tarnwick::win32 {

// The page origin: every request under it is answered from the asset store.
inline constexpr const char* kPageOrigin = "https://tarnwick.localhost";

// Whether `address` is the page origin or lies under it.
bool isPageAddress(std::string_view address);

// What the web view shows before the page has painted: the colour of the
// page's screen (the top of its gradient, page/assets/index-*.css), the same
// in light and dark mode, as the page's is.
inline constexpr COREWEBVIEW2_COLOR kPageBackground{255, 0x29, 0x29, 0x33};

struct WebViewParts {
  HWND parent;
  CreateEnvironmentFunction createEnvironment;
  std::wstring dataFolder;  // the user data folder, which exists
  const char* injectedScript;
  const assets::PageRequestHandler& pages;
  bridge::Router& router;
  WebMessageLink& link;
  // Paths of files and folders dropped on the page.
  FilesDropped onFilesDropped;
  // The web view cannot go on (its browser process ended, or its page keeps
  // crashing): the host ends with the description as a fatal error.
  std::function<void(const std::string&)> onFatal;
};

class WebView {
 public:
  // Creates the web view inside `parent`, with the bridge script in place,
  // and starts loading the page. Runs the thread's message loop until the
  // web view exists or has failed. Main thread.
  static Result<std::unique_ptr<WebView>> create(WebViewParts parts);
  ~WebView();

  // Fills `bounds` of the parent's client area.
  void resize(const RECT& bounds);
  // Keyboard focus to the page.
  void focus();
  // The parent window has moved (for the web view's pop-ups).
  void parentMoved();

 private:
  explicit WebView(WebViewParts parts) : parts_(std::move(parts)) {}
  Status createController();
  Status configure();
  HRESULT answerRequest(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT processFailed(ICoreWebView2ProcessFailedEventArgs* args);
  void loadPage();

  WebViewParts parts_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  // Renderer crashes since the page last loaded completely.
  int crashes_ = 0;
};

}  // namespace tarnwick::win32
