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

#include "assets/page_request_handler.h"
#include "bridge/router.h"
#include "result.h"
#include "win32/com_handler.h"
#include "win32/web_message_link.h"
#include "win32/webview2_loader.h"

namespace tarnwick::win32 {

// The page origin: every request under it is answered from the asset store.
inline constexpr const char* kPageOrigin = "https://tarnwick.localhost";

struct WebViewParts {
  HWND parent;
  CreateEnvironmentFunction createEnvironment;
  std::wstring dataFolder;  // the user data folder, which exists
  const char* injectedScript;
  const assets::PageRequestHandler& pages;
  bridge::Router& router;
  WebMessageLink& link;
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

  WebViewParts parts_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  int crashes_ = 0;
};

}  // namespace tarnwick::win32
