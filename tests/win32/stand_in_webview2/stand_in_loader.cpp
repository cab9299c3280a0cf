// A stand-in for WebView2Loader.dll, for end-to-end tests of the Windows host
// where no WebView2 runtime exists (Wine). Placed beside a copy of
// tarnwick.exe, it gives the host an environment, a controller and a web view
// that record what the host does with them, one line each, and play a
// scenario of page-side events.
//
//   TARNWICK_STAND_IN_RECORD    file that the record lines are appended to
//   TARNWICK_STAND_IN_SCENARIO  file of scenario steps, one a line, played on
//                               the window's thread once the host navigates:
//     window                    records the parent window: client size, whether
//                               centred on its monitor's work area, topmost,
//                               sizing border, maximise box, visible, title
//     request <uri>             a resource request; records the response
//     message <source> <json>   a web message (a string) from that document
//     navigate <uri>            a navigation; records whether it was cancelled
//     new-window <uri>          a new-window request; records whether handled
//     new-document              a new document begins (ContentLoading)
//     page-crash [kind]         a process failed: "exited" (the default), the
//                               page's renderer ended; "unresponsive", it is
//                               busy; "browser", the browser process ended
//     navigation-completed <0|1> the navigation ended, with success or not
//     drop-files <source> <path>[|<path>...]
//                               the message "files dropped" from that document
//                               with the files as its additional objects
//     window-background         records the colour of the parent's class brush
//     await-posts <n>           waits until n messages have been posted
//     done <label>              records "done <label>"
// Record lines: "filter <uri> <context>", "script-added <length>",
// "navigate <uri>", "window ...", "response <status> <reason> <headers>
// <body as hex>", "posted <json>", "navigation <uri> cancelled=<0|1>",
// "new-window <uri> handled=<0|1>", "bounds <width> <height>", "done <label>",
// "setting <name> <0|1>" for each setting the host puts, "background-color
// #rrggbb <alpha>", "allow-external-drop <0|1>", "window-background #rrggbb".
#include <windows.h>

#include <WebView2.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "chromium_environment.h"
#include "com_object.h"
#include "com_text.h"
#include "event_slot.h"
#include "web_resource_response.h"

namespace tarnwick::stand_in {
namespace {

std::string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void record(const std::string& line) {
  const std::string file = environmentVariable("TARNWICK_STAND_IN_RECORD");
  if (file.empty()) return;
  if (FILE* out = std::fopen(file.c_str(), "ab")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string colourText(BYTE red, BYTE green, BYTE blue) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
  return text;
}

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : ComObject(IID_ICoreWebView2WebResourceRequest), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }

 private:
  std::wstring uri_;
};

class RequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit RequestedArgs(std::wstring uri)
      : ComObject(IID_ICoreWebView2WebResourceRequestedEventArgs), request_(new Request(std::move(uri))) {}
  ~RequestedArgs() override {
    request_->Release();
    if (response) response->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    request_->AddRef();
    *request = request_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
    given->AddRef();
    if (response) response->Release();
    response = given;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response = nullptr;

 private:
  Request* request_;
};

class File final : public ComObject<ICoreWebView2File> {
 public:
  explicit File(std::wstring path) : ComObject(IID_ICoreWebView2File), path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override {
    *path = comString(path_);
    return S_OK;
  }

 private:
  std::wstring path_;
};

class Files final : public ComObject<ICoreWebView2ObjectCollectionView> {
 public:
  explicit Files(const std::vector<std::wstring>& paths) : ComObject(IID_ICoreWebView2ObjectCollectionView) {
    for (const auto& path : paths) files_.push_back(new File(path));
  }
  ~Files() override {
    for (File* file : files_) file->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(files_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    if (index >= files_.size()) return E_INVALIDARG;
    files_[index]->AddRef();
    *value = files_[index];
    return S_OK;
  }

 private:
  std::vector<File*> files_;
};

class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  MessageArgs(std::wstring source, std::wstring text, const std::vector<std::wstring>& files = {})
      : ComObject({&IID_ICoreWebView2WebMessageReceivedEventArgs, &IID_ICoreWebView2WebMessageReceivedEventArgs2}),
        source_(std::move(source)),
        text_(std::move(text)),
        files_(new Files(files)) {}
  ~MessageArgs() override { files_->Release(); }
  HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override {
    files_->AddRef();
    *objects = files_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = comString(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    *text = comString(text_);
    return S_OK;
  }

 private:
  std::wstring source_, text_;
  Files* files_;
};

class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : ComObject(IID_ICoreWebView2NavigationStartingEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel;
    return S_OK;
  }
  BOOL cancelled = FALSE;

 private:
  std::wstring uri_;
};

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri) : ComObject(IID_ICoreWebView2NewWindowRequestedEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL given) override {
    handled = given;
    return S_OK;
  }
  BOOL handled = FALSE;

 private:
  std::wstring uri_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : ComObject(IID_ICoreWebView2ProcessFailedEventArgs), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit NavigationCompletedArgs(BOOL success)
      : ComObject(IID_ICoreWebView2NavigationCompletedEventArgs), success_(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = success_;
    return S_OK;
  }

 private:
  BOOL success_;
};

// The settings the host puts, each recorded.
class Settings final : public ComObject<ICoreWebView2Settings3> {
 public:
  Settings()
      : ComObject({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3}) {}
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return put("AreDevToolsEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return put("IsStatusBarEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return put("IsZoomControlEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("AreBrowserAcceleratorKeysEnabled", value);
  }

 private:
  static HRESULT put(const char* name, BOOL value) {
    record(std::string("setting ") + name + " " + std::to_string(value != 0));
    return S_OK;
  }
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs() : ComObject(IID_ICoreWebView2ContentLoadingEventArgs) {}
};

class WebView final : public ComObject<ICoreWebView2> {
 public:
  explicit WebView(HWND parent) : ComObject(IID_ICoreWebView2), parent_(parent) {}
  ~WebView() override { settings_->Release(); }
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    record("filter " + utf8(uri) + " " + (context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ? "all" : std::to_string(context)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    record("script-added " + std::to_string(utf8(script).size()));
    if (handler) handler->Invoke(S_OK, L"1");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record("posted " + utf8(json));
    ++posts;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return requested.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return messages.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return navigations.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return newWindows.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    return contentLoading.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return processFailed.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    return navigationsCompleted.add(handler, token);
  }

  // One scenario step; false when it must be tried again later.
  bool play(const std::string& step);

  HWND parent_;
  int posts = 0;
  EventSlot<ICoreWebView2WebResourceRequestedEventHandler> requested;
  EventSlot<ICoreWebView2WebMessageReceivedEventHandler> messages;
  EventSlot<ICoreWebView2NavigationStartingEventHandler> navigations;
  EventSlot<ICoreWebView2NewWindowRequestedEventHandler> newWindows;
  EventSlot<ICoreWebView2ContentLoadingEventHandler> contentLoading;
  EventSlot<ICoreWebView2ProcessFailedEventHandler> processFailed;
  EventSlot<ICoreWebView2NavigationCompletedEventHandler> navigationsCompleted;
  Settings* settings_ = new Settings();
};

class Environment;

class Controller final : public ComObject<ICoreWebView2Controller4> {
 public:
  Controller(HWND parent)
      : ComObject({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                &IID_ICoreWebView2Controller4}),
        view_(new WebView(parent)) {}
  ~Controller() override { view_->Release(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    view_->AddRef();
    *view = view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    record("bounds " + std::to_string(bounds.right - bounds.left) + " " + std::to_string(bounds.bottom - bounds.top));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    record("background-color " + colourText(colour.R, colour.G, colour.B) + " " + std::to_string(colour.A));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allowed) override {
    record("allow-external-drop " + std::to_string(allowed != 0));
    return S_OK;
  }

 private:
  WebView* view_;
};

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  Environment() : ComObject(IID_ICoreWebView2Environment) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    auto* controller = new Controller(parent);
    handler->Invoke(S_OK, controller);
    controller->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    *response = new Response(content, status, reason, headers);
    return S_OK;
  }
};

// The scenario, played one step per timer tick on the window's thread.
struct Scenario {
  WebView* view = nullptr;
  std::deque<std::string> steps;
};
Scenario scenario;

void CALLBACK playNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
  while (!scenario.steps.empty()) {
    if (!scenario.view->play(scenario.steps.front())) return;
    scenario.steps.pop_front();
    return;  // one step a tick: the host's posted work runs in between
  }
  KillTimer(nullptr, timer);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  record("navigate " + utf8(uri));
  if (scenario.view) return S_OK;
  AddRef();  // for the life of the process
  scenario.view = this;
  std::ifstream file(environmentVariable("TARNWICK_STAND_IN_SCENARIO"));
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) scenario.steps.push_back(line);
  SetTimer(nullptr, 0, 10, playNextStep);
  return S_OK;
}

bool WebView::play(const std::string& step) {
  const std::size_t space = step.find(' ');
  const std::string verb = step.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
  if (verb == "window") {
    RECT client{};
    GetClientRect(parent_, &client);
    wchar_t title[256] = {};
    GetWindowTextW(parent_, title, 256);
    RECT frame{};
    GetWindowRect(parent_, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(parent_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const bool centred = std::abs((frame.left + frame.right) - (area.left + area.right)) <= 1 &&
                         std::abs((frame.top + frame.bottom) - (area.top + area.bottom)) <= 1;
    const LONG_PTR style = GetWindowLongPtrW(parent_, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(parent_, GWL_EXSTYLE);
    record("window client=" + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
           " centred=" + std::to_string(centred) + " topmost=" +
           std::to_string((extended & WS_EX_TOPMOST) != 0) + " sizable=" + std::to_string((style & WS_THICKFRAME) != 0) +
           " maximizable=" + std::to_string((style & WS_MAXIMIZEBOX) != 0) +
           " visible=" + std::to_string(IsWindowVisible(parent_) != 0) + " title=" + utf8(title));
  } else if (verb == "request") {
    auto* args = new RequestedArgs(wide(rest));
    requested.raise(this, args);
    if (auto* response = static_cast<Response*>(args->response))
      record("response " + std::to_string(response->status) + " " + response->reason + " " + response->headers + " " +
             hexOf(response->body));
    else
      record("response none");
    args->Release();
  } else if (verb == "message") {
    const std::size_t split = rest.find(' ');
    auto* args = new MessageArgs(wide(rest.substr(0, split)), wide(rest.substr(split + 1)));
    messages.raise(this, args);
    args->Release();
  } else if (verb == "navigate") {
    auto* args = new NavigationArgs(wide(rest));
    navigations.raise(this, args);
    record("navigation " + rest + " cancelled=" + std::to_string(args->cancelled != 0));
    args->Release();
  } else if (verb == "new-window") {
    auto* args = new NewWindowArgs(wide(rest));
    newWindows.raise(this, args);
    record("new-window " + rest + " handled=" + std::to_string(args->handled != 0));
    args->Release();
  } else if (verb == "new-document") {
    auto* args = new ContentLoadingArgs();
    contentLoading.raise(this, args);
    args->Release();
  } else if (verb == "page-crash") {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    if (rest == "unresponsive") kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (rest == "browser") kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    auto* args = new ProcessFailedArgs(kind);
    processFailed.raise(this, args);
    args->Release();
  } else if (verb == "navigation-completed") {
    auto* args = new NavigationCompletedArgs(rest == "1");
    navigationsCompleted.raise(this, args);
    args->Release();
  } else if (verb == "drop-files") {
    const std::size_t split = rest.find(' ');
    std::vector<std::wstring> paths;
    for (std::size_t start = split + 1, end; start <= rest.size(); start = end + 1) {
      end = rest.find('|', start);
      if (end == std::string::npos) end = rest.size();
      paths.push_back(wide(rest.substr(start, end - start)));
    }
    auto* args = new MessageArgs(wide(rest.substr(0, split)), L"files dropped", paths);
    messages.raise(this, args);
    args->Release();
  } else if (verb == "window-background") {
    // A class brush is a brush, or a system colour's index plus one.
    const auto brush = static_cast<ULONG_PTR>(GetClassLongPtrW(parent_, GCLP_HBRBACKGROUND));
    LOGBRUSH solid{};
    COLORREF colour = brush > 0 && brush <= COLOR_MENUBAR + 1 ? GetSysColor(static_cast<int>(brush - 1))
                      : GetObjectW(reinterpret_cast<HGDIOBJ>(brush), sizeof solid, &solid) ? solid.lbColor
                                                                                           : 0;
    record("window-background " + colourText(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  } else if (verb == "await-posts") {
    return posts >= std::stoi(rest);
  } else if (verb == "done") {
    record(step);
  } else {
    record("unknown step " + step);
  }
  return true;
}

}  // namespace
}  // namespace tarnwick::stand_in

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace tarnwick::stand_in;
  // Chromium mode: the test's driver draws the page (chromium_environment.h).
  if (const std::string driver = environmentVariable("TARNWICK_STAND_IN_CHROMIUM"); !driver.empty())
    return createChromiumEnvironment(driver, handler);
  record("environment browser-folder=" + (browserExecutableFolder ? utf8(browserExecutableFolder) : std::string("(none)")) +
         " data=" + utf8(userDataFolder));
  auto* environment = new Environment();
  handler->Invoke(S_OK, environment);
  environment->Release();
  return S_OK;
}
