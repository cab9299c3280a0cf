// WebView2 web view. Win32, WebView2 and portable C++ only.
#include "win32/web_view.h"

#include <shlwapi.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/win32/wide_text.h"
#include "win32/com_error.h"
#include "win32/fatal_error_box.h"

namespace tarnwick::win32 {
namespace {

constexpr int kMostPageRestarts = 3;

std::wstring wide(std::string_view text) {
  auto converted = platform::win32::wideFromUtf8(text);
  return converted ? std::move(*converted) : std::wstring();
}

std::string utf8(LPCWSTR text) {
  if (!text) return {};
  auto converted = platform::win32::utf8FromWide(text);
  return converted ? std::move(*converted) : std::string();
}

// A string that WebView2 allocated for the caller.
std::string takeString(LPWSTR text) {
  std::string converted = utf8(text);
  if (text) CoTaskMemFree(text);
  return converted;
}

// The loader answers "file not found" when no runtime is installed.
std::string environmentFailure(HRESULT code) {
  if (code == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return std::string(kRuntimeMissing) + ": " + comErrorText(code);
  return "cannot start the WebView2 runtime: " + comErrorText(code);
}

// How long the runtime may take to create the environment, and then the
// web view: a cold runtime on a slow disk takes seconds, not this long.
constexpr std::chrono::seconds kRuntimeAnswerLimit{30};

enum class Pumped { done, quit, timedOut };

// Runs the thread's message loop until `done` holds, or until `limit` has
// passed. A quit message met on the way is put back for the outer loop.
Pumped pumpUntil(const bool& done, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  MSG message;
  while (!done) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Pumped::timedOut;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (!done && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return Pumped::quit;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return Pumped::done;
}

// The start-up's wait for one answer of the runtime, as a failure to report.
Status awaitRuntime(const bool& done, const char* what) {
  switch (pumpUntil(done, kRuntimeAnswerLimit)) {
    case Pumped::done: return Done{};
    case Pumped::quit: return fail("the main window was closed before its web view was ready");
    case Pumped::timedOut: break;
  }
  return fail(std::string("the Microsoft Edge WebView2 runtime did not answer: ") + what + " within " +
              std::to_string(kRuntimeAnswerLimit.count()) + " seconds");
}

}  // namespace

bool isPageAddress(std::string_view address) {
  std::string_view origin = kPageOrigin;
  return address.substr(0, origin.size()) == origin &&
         (address.size() == origin.size() || address[origin.size()] == '/');
}

Result<std::unique_ptr<WebView>> WebView::create(WebViewParts parts) {
  std::unique_ptr<WebView> view(new WebView(std::move(parts)));
  if (auto created = view->createController(); !created) return fail(created.error());
  if (auto configured = view->configure(); !configured) return fail(configured.error());
  return view;
}

WebView::~WebView() {
  parts_.link.detach();
  if (controller_) controller_->Close();
}

Status WebView::createController() {
  // What the runtime's answers leave. The handlers share it, as they may
  // still be called after the host has stopped waiting (the fatal error's
  // box runs a message loop): then they only fill it in.
  struct Answers {
    bool environmentAnswered = false;
    bool controllerAnswered = false;
    std::optional<std::string> failure;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
  };
  auto answers = std::make_shared<Answers>();
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controllerCreated(
      makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [answers](HRESULT result, ICoreWebView2Controller* controller) {
            if (FAILED(result) || !controller)
              answers->failure = "cannot create the WebView2 web view: " + comErrorText(FAILED(result) ? result : E_POINTER);
            else
              answers->controller = ComPtr<ICoreWebView2Controller>::share(controller);
            answers->controllerAnswered = true;
            return S_OK;
          }));
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> environmentCreated(
      makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [answers, parent = parts_.parent, controllerCreated](HRESULT result, ICoreWebView2Environment* environment) {
            answers->environmentAnswered = true;
            if (FAILED(result) || !environment) {
              answers->failure = environmentFailure(FAILED(result) ? result : E_POINTER);
              answers->controllerAnswered = true;  // none is asked for
              return S_OK;
            }
            answers->environment = ComPtr<ICoreWebView2Environment>::share(environment);
            if (HRESULT started = environment->CreateCoreWebView2Controller(parent, controllerCreated.get());
                FAILED(started)) {
              answers->failure = "cannot create the WebView2 web view: " + comErrorText(started);
              answers->controllerAnswered = true;
            }
            return S_OK;
          }));
  // The runtime installed on the system (no browser folder of our own; the
  // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable is left as the user set it),
  // its default arguments, and the host's data folder.
  const HRESULT started =
      parts_.createEnvironment(nullptr, parts_.dataFolder.c_str(), nullptr, environmentCreated.get());
  if (FAILED(started)) return fail(environmentFailure(started));
  // Each of the two answers has its own time.
  if (auto answered = awaitRuntime(answers->environmentAnswered, "no environment was created"); !answered)
    return answered;
  if (auto answered = awaitRuntime(answers->controllerAnswered, "no web view was created"); !answered) return answered;
  if (answers->failure) return fail(*answers->failure);
  environment_ = answers->environment;
  controller_ = answers->controller;
  if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_)
    return fail("cannot create the WebView2 web view: the controller holds no view");
  return Done{};
}

Status WebView::configure() {
  ICoreWebView2* view = view_.get();
  // What the page does not need stays off where the runtime offers the
  // setting; a runtime without a settings object is no reason to stop. A
  // tool is no browser: no reload or print keys, no Reload, Save as or
  // Print menu (the page's own keys, selection and copying stay).
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    ComPtr<ICoreWebView2Settings3> keys;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(keys.put()))) && keys)
      keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    // A touch screen or precision touchpad would otherwise magnify the
    // window of fixed size, or swipe its one page away, with no way back.
    ComPtr<ICoreWebView2Settings5> pinch;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings5, reinterpret_cast<void**>(pinch.put()))) && pinch)
      pinch->put_IsPinchZoomEnabled(FALSE);
    ComPtr<ICoreWebView2Settings6> swipe;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings6, reinterpret_cast<void**>(swipe.put()))) && swipe)
      swipe->put_IsSwipeNavigationEnabled(FALSE);
  }
  // The page's colour, not white, until the page paints.
  ComPtr<ICoreWebView2Controller2> background;
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(background.put()))) &&
      background)
    background->put_DefaultBackgroundColor(kPageBackground);
  // Files dropped from Explorer reach the page, whose bridge script cancels
  // the drop and hands the files to the host (dropped_files.h); the page
  // never navigates to one, and a navigation off the origin is cancelled
  // below all the same.
  ComPtr<ICoreWebView2Controller4> dropControl;
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4, reinterpret_cast<void**>(dropControl.put()))) &&
      dropControl)
    dropControl->put_AllowExternalDrop(TRUE);

  // Every request under the page origin, of every kind, is answered by the
  // host; none reaches the network.
  const std::wstring filter = wide(std::string(kPageOrigin) + "/*");
  if (HRESULT added = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      FAILED(added))
    return fail("cannot serve the page origin: " + comErrorText(added));
  EventRegistrationToken token;
  auto* requested = makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return answerRequest(args); });
  view->add_WebResourceRequested(requested, &token);
  requested->Release();

  // The main frame stays on the page origin, so no other document can reach
  // the bridge; the page opens no other window.
  auto* navigating = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        if (!isPageAddress(takeString(uri))) args->put_Cancel(TRUE);
        return S_OK;
      });
  view->add_NavigationStarting(navigating, &token);
  navigating->Release();
  auto* newWindow = makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);  // handled, with no window given: none opens
        return S_OK;
      });
  view->add_NewWindowRequested(newWindow, &token);
  newWindow->Release();

  // A new document begins: the handles of the one before mean nothing now.
  auto* contentLoading = makeHandler<ICoreWebView2ContentLoadingEventHandler>(
      IID_ICoreWebView2ContentLoadingEventHandler, [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        parts_.link.documentCreated();
        return S_OK;
      });
  view->add_ContentLoading(contentLoading, &token);
  contentLoading->Release();
  auto* failed = makeHandler<ICoreWebView2ProcessFailedEventHandler>(
      IID_ICoreWebView2ProcessFailedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) { return processFailed(args); });
  view->add_ProcessFailed(failed, &token);
  failed->Release();
  // A page that has loaded completely starts its count of crashes afresh.
  auto* completed = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
      IID_ICoreWebView2NavigationCompletedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL success = FALSE;
        if (SUCCEEDED(args->get_IsSuccess(&success)) && success) crashes_ = 0;
        return S_OK;
      });
  view->add_NavigationCompleted(completed, &token);
  completed->Release();
  if (auto dropped = takeDroppedFiles(view, parts_.onFilesDropped); !dropped) return dropped;

  if (auto attached = parts_.link.attach(view, parts_.router); !attached) return attached;

  // The bridge script runs at the creation of every document, before the
  // page's own scripts; it is in place before the first navigation. The
  // handler may come after the host has stopped waiting, as above.
  struct ScriptAdded {
    bool answered = false;
    HRESULT result = S_OK;
  };
  auto scriptAdded = std::make_shared<ScriptAdded>();
  auto* onAdded = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [scriptAdded](HRESULT result, LPCWSTR) {
        scriptAdded->result = result;
        scriptAdded->answered = true;
        return S_OK;
      });
  const std::wstring script = wide(parts_.injectedScript);
  HRESULT adding = view->AddScriptToExecuteOnDocumentCreated(script.c_str(), onAdded);
  onAdded->Release();
  if (FAILED(adding)) return fail("cannot add the bridge script: " + comErrorText(adding));
  if (auto answered = awaitRuntime(scriptAdded->answered, "the bridge script was not added"); !answered) return answered;
  if (FAILED(scriptAdded->result)) return fail("cannot add the bridge script: " + comErrorText(scriptAdded->result));

  controller_->put_IsVisible(TRUE);
  const std::wstring root = wide(std::string(kPageOrigin) + "/");
  if (HRESULT navigated = view->Navigate(root.c_str()); FAILED(navigated))
    return fail("cannot load the page: " + comErrorText(navigated));
  return Done{};
}

HRESULT WebView::answerRequest(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  auto response = parts_.pages.handle(takeString(uri));
  ComPtr<IStream> body;
  std::wstring headers;
  int status = 200;
  const wchar_t* reason = L"OK";
  if (response) {
    body = ComPtr<IStream>(SHCreateMemStream(response->body.data(), static_cast<UINT>(response->body.size())));
    headers = L"Content-Type: " + wide(response->contentType);
  } else {
    status = 404;  // never while /index.html is stored; still no network
    reason = L"Not Found";
  }
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(body.get(), status, reason, headers.c_str(), answer.put())))
    args->put_Response(answer.get());
  return S_OK;
}

HRESULT WebView::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  args->get_ProcessFailedKind(&kind);
  // Without its browser process the web view is gone for good.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    parts_.onFatal("the web view's browser process ended");
    return S_OK;
  }
  // Only the page's own renderer having ended calls for a new load. An
  // unresponsive renderer is busy, as the page is while it runs on a slow
  // machine, and the runtime repeats that event for as long as it stays
  // busy; other kinds are helper processes that the runtime starts again.
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return S_OK;
  // A page that crashes again and again before it has loaded is given up.
  if (++crashes_ > kMostPageRestarts) {
    parts_.onFatal("the web view keeps failing");
    return S_OK;
  }
  loadPage();
  return S_OK;
}

void WebView::loadPage() {
  const std::wstring root = wide(std::string(kPageOrigin) + "/");
  view_->Navigate(root.c_str());
}

void WebView::resize(const RECT& bounds) {
  if (controller_) controller_->put_Bounds(bounds);
}

void WebView::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::parentMoved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

}  // namespace tarnwick::win32
