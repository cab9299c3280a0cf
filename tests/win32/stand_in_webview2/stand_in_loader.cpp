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
// #rrggbb <alpha>", "allow-external-drop <0|1>", "window-background #rrggbb",
// and "refused <what>" for each call refused as the runtime refuses it
// (strictness.h). A response's stream is read as the runtime reads it, after
// the handler has returned and on another thread; every completion comes
// later, on the thread that created the environment, never inside the call.
#include <windows.h>

#include <WebView2.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "chromium_environment.h"
#include "com_object.h"
#include "com_text.h"
#include "event_args.h"
#include "event_slot.h"
#include "settings.h"
#include "strictness.h"
#include "web_resource_response.h"
#include "web_view_base.h"

namespace tarnwick::stand_in {
namespace {

std::string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Runs `work` later on the calling thread, after what is already waiting, as
// the runtime answers its asynchronous calls: never inside the call.
void later(std::function<void()> work) {
  static std::deque<std::function<void()>> waiting;  // the environment's thread only
  waiting.push_back(std::move(work));
  SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    while (!waiting.empty()) {
      auto next = std::move(waiting.front());
      waiting.pop_front();
      next();
    }
  });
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

class WebView final : public WebViewBase {
 public:
  explicit WebView(HWND parent)
      : WebViewBase([](const std::string& name, bool value) { record("setting " + name + " " + std::to_string(value)); }),
        parent_(parent) {}

  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    STAND_IN_UI_THREAD_ONLY();
    record("filter " + utf8(uri) + " " + (context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ? "all" : std::to_string(context)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    STAND_IN_UI_THREAD_ONLY();
    record("script-added " + std::to_string(utf8(script).size()));
    if (!handler) return S_OK;
    handler->AddRef();
    later([handler] {
      {
        const InHandler running("AddScriptToExecuteOnDocumentCreatedCompleted");
        handler->Invoke(S_OK, L"1");
      }
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    STAND_IN_UI_THREAD_ONLY();
    record("posted " + utf8(json));
    ++posts;
    return S_OK;
  }

  // One scenario step; false when it must be tried again later.
  bool play(const std::string& step);

  HWND parent_;
  int posts = 0;
  UINT64 navigation = 0;  // the id of the latest navigation
};

class Controller final : public ComObject<ICoreWebView2Controller4> {
 public:
  explicit Controller(HWND parent)
      : ComObject({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                &IID_ICoreWebView2Controller4}),
        view_(new WebView(parent)) {}
  ~Controller() override { view_->Release(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    STAND_IN_UI_THREAD_ONLY();
    view_->AddRef();
    *view = view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    STAND_IN_UI_THREAD_ONLY();
    record("bounds " + std::to_string(bounds.right - bounds.left) + " " + std::to_string(bounds.bottom - bounds.top));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override {
    STAND_IN_UI_THREAD_ONLY();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    STAND_IN_UI_THREAD_ONLY();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    STAND_IN_UI_THREAD_ONLY();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    STAND_IN_UI_THREAD_ONLY();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    STAND_IN_UI_THREAD_ONLY();
    record("background-color " + colourText(colour.R, colour.G, colour.B) + " " + std::to_string(colour.A));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allowed) override {
    STAND_IN_UI_THREAD_ONLY();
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
    STAND_IN_UI_THREAD_ONLY();
    if (!IsWindow(parent) || !handler) return E_INVALIDARG;
    handler->AddRef();
    later([parent, handler] {
      auto* controller = new Controller(parent);
      {
        const InHandler running("CreateCoreWebView2ControllerCompleted");
        handler->Invoke(S_OK, controller);
      }
      controller->Release();
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    STAND_IN_UI_THREAD_ONLY();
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
  STAND_IN_UI_THREAD_ONLY();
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
    auto* args = new RequestedArgs(rest);
    requested_.raise(this, args);
    Response* response = args->takeResponse();
    args->Release();
    if (!response) {
      record("response none");
      return true;
    }
    // Read as the runtime reads it: once the handler has returned, on
    // another thread.
    std::string body;
    std::thread([&body, response] { body = response->readBody(); }).join();
    record("response " + std::to_string(response->status) + " " + response->reason + " " + response->headers + " " +
           hexOf(body));
    response->Release();
  } else if (verb == "message") {
    const std::size_t split = rest.find(' ');
    auto* args = new MessageArgs(rest.substr(0, split), nlohmann::json(rest.substr(split + 1)).dump());
    messages_.raise(this, args);
    args->Release();
  } else if (verb == "navigate") {
    auto* args = new NavigationArgs(rest, ++navigation);
    navigations_.raise(this, args);
    record("navigation " + rest + " cancelled=" + std::to_string(args->cancelled != 0));
    args->Release();
  } else if (verb == "new-window") {
    auto* args = new NewWindowArgs(rest);
    newWindows_.raise(this, args);
    record("new-window " + rest + " handled=" + std::to_string(args->handled != 0));
    args->Release();
  } else if (verb == "new-document") {
    auto* args = new ContentLoadingArgs(navigation);
    contentLoading_.raise(this, args);
    args->Release();
  } else if (verb == "page-crash") {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    if (rest == "unresponsive") kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (rest == "browser") kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    auto* args = new ProcessFailedArgs(kind);
    processFailed_.raise(this, args);
    args->Release();
  } else if (verb == "navigation-completed") {
    auto* args = new NavigationCompletedArgs(rest == "1",
                                             rest == "1" ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                                                         : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
                                             navigation);
    navigationsCompleted_.raise(this, args);
    args->Release();
  } else if (verb == "drop-files") {
    const std::size_t split = rest.find(' ');
    std::vector<std::string> paths;
    for (std::size_t start = split + 1, end; start <= rest.size(); start = end + 1) {
      end = rest.find('|', start);
      if (end == std::string::npos) end = rest.size();
      paths.push_back(rest.substr(start, end - start));
    }
    auto* args = new MessageArgs(rest.substr(0, split), R"("files dropped")", paths);
    messages_.raise(this, args);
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
  if (!handler) return E_POINTER;
  // As the runtime: a web view lives on a thread of a single-threaded
  // apartment, and all of its objects belong to that thread.
  APTTYPE apartment;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&apartment, &qualifier)) || (apartment != APTTYPE_STA && apartment != APTTYPE_MAINSTA))
    return RPC_E_CHANGED_MODE;
  claimUiThread();
  // Chromium mode: the test's driver draws the page (chromium_environment.h).
  if (const std::string driver = environmentVariable("TARNWICK_STAND_IN_CHROMIUM"); !driver.empty())
    return createChromiumEnvironment(driver, handler);
  reportRefusalsTo([](const std::string& refusal) { record("refused " + refusal); });
  record("environment browser-folder=" + (browserExecutableFolder ? utf8(browserExecutableFolder) : std::string("(none)")) +
         " data=" + utf8(userDataFolder));
  handler->AddRef();
  later([handler] {
    auto* environment = new Environment();
    {
      const InHandler running("CreateCoreWebView2EnvironmentCompleted");
      handler->Invoke(S_OK, environment);
    }
    environment->Release();
    handler->Release();
  });
  return S_OK;
}
