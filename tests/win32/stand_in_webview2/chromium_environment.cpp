// Win32, WebView2 and portable C++ only.
#include "chromium_environment.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "com_object.h"
#include "com_text.h"
#include "driver_link.h"
#include "event_args.h"
#include "event_slot.h"
#include "settings.h"
#include "strictness.h"
#include "view_window.h"
#include "web_resource_response.h"
#include "web_view_base.h"

namespace tarnwick::stand_in {
namespace {

using Json = DriverLink::Json;

// An unset variable and an empty one both come back as "", so callers need only one test.
std::string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// WebView2's filter wildcard: "*" stands for any text.
bool matchesFilter(const std::string& pattern, const std::string& uri) {
  // Matches greedily and backtracks to the latest "*": `star` is its place in the pattern,
  // `resume` the place in the address where its text ends for now. With "a*b" and "axbyb", the
  // star first takes "x" and "b" matches; as address text is left over, the star grows to "xby"
  // and the last "b" completes the match.
  std::size_t p = 0, u = 0, star = std::string::npos, resume = 0;
  while (u < uri.size()) {
    // Tested before the plain comparison, so that a "*" in the address itself cannot use up the
    // pattern's star as an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = u;
    } else if (p < pattern.size() && pattern[p] == uri[u]) {
      ++p;
      ++u;
    } else if (star != std::string::npos) {
      // Lets the latest star take one more character and tries the rest of the pattern again.
      // Earlier stars need no second try, since the latest one can absorb whatever they could
      // have.
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A file that the driver names by its Linux path, as Windows names it on
// Wine's drives; outside Wine the driver's path is taken as it is.
std::string windowsPathOf(const std::string& linuxPath) {
  using ToDos = WCHAR*(CDECL*)(LPCSTR);
  // Looked up once per process. Only Wine's kernel32 exports this function, so a null pointer
  // means real Windows.
  static const auto toDos =
      reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!toDos) return linuxPath;
  // The result is allocated on the process heap and belongs to the caller, hence the HeapFree once
  // the text has been copied.
  WCHAR* dos = toDos(linuxPath.c_str());
  if (!dos) return {};
  std::string path = utf8(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// The host's calls become messages to the driver, and the driver's events come back through
// take(), which raises them on the event slots. Both directions belong to the environment's
// thread; only a response's body is read elsewhere.
class WebView final : public WebViewBase {
 public:
  // The base class is built before `link_`, so the settings callback captures the constructor's
  // parameter and not the member.
  explicit WebView(DriverLink& link)
      : WebViewBase([&link](const std::string& name, bool value) {
          link.send({{"op", "setting"}, {"name", name}, {"value", value}});
        }),
        link_(link) {}

  // The resource context is ignored: request() compares addresses alone. A filter has to be added
  // before the navigation whose document it should catch.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    STAND_IN_UI_THREAD_ONLY();
    filters_.push_back(utf8(uri));
    link_.send({{"op", "filter"}, {"pattern", filters_.back()}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    STAND_IN_UI_THREAD_ONLY();
    // The driver answers after this method has returned, so the handler needs a reference of its
    // own until then. A null handler is allowed, and the answer is then ignored.
    if (handler) handler->AddRef();
    link_.call({{"op", "addScript"}, {"source", utf8(script)}}, [handler](const Json& result) {
      if (!handler) return;
      {
        // The inner block limits this mark to the Invoke; the reference is released outside it.
        const InHandler running("AddScriptToExecuteOnDocumentCreatedCompleted");
        handler->Invoke(S_OK, wide(result.value("identifier", "")).c_str());
      }
      handler->Release();
    });
    return S_OK;
  }
  // The answer of Page.navigate is not awaited: the document's request
  // comes to this thread first.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    STAND_IN_UI_THREAD_ONLY();
    link_.send({{"op", "navigate"}, {"url", utf8(uri)}});
    // Success says only that the message was passed on. The navigation gets its id later, when its
    // document request reaches request().
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    STAND_IN_UI_THREAD_ONLY();
    link_.send({{"op", "post"}, {"json", utf8(json)}});
    return S_OK;
  }

  // One event of the driver, on the environment's thread.
  void take(const Json& event);
  // From here on take() drops every event, though the view object itself lives on through the
  // link's handler.
  void closedByHost() { closed_ = true; }
  const Settings& settings() const { return *settings_; }

 private:
  void request(const Json& event);
  void failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

  DriverLink& link_;  // lives until the process exits
  std::vector<std::string> filters_;
  UINT64 navigation_ = 0;  // the id of the latest navigation
  bool closed_ = false;
  // Set by the first end of the browser process; failed() then raises nothing more.
  bool browserGone_ = false;
};

void WebView::take(const Json& event) {
  // The value() lookups below need a JSON object, so anything else is ignored here.
  if (closed_ || !event.is_object()) return;
  const std::string kind = event.value("event", "");
  if (kind == "request") {
    request(event);
  } else if (kind == "message") {
    // Stays empty for a message without files. Paths are converted here, so the host sees only
    // names it can open itself.
    std::vector<std::string> files;
    for (const auto& path : event.value("files", Json::array())) files.push_back(windowsPathOf(path.get<std::string>()));
    auto* args = new MessageArgs(event.value("source", ""), event.value("json", ""), files);
    messages_.raise(this, args);
    // Drops the creator's reference; a handler that keeps the arguments for longer must have added
    // its own.
    args->Release();
  } else if (kind == "contentLoading") {
    auto* args = new ContentLoadingArgs(navigation_);
    contentLoading_.raise(this, args);
    args->Release();
  } else if (kind == "navigationCompleted") {
    const std::string status = event.value("status", "");
    // Success and status are read separately, and a missing "success" counts as failure. A status
    // other than "ok" or "canceled", or none at all, is reported as an aborted connection.
    auto* args = new NavigationCompletedArgs(event.value("success", false),
                                             status == "ok"         ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                                             : status == "canceled" ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                                                                    : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
                                             navigation_);
    navigationsCompleted_.raise(this, args);
    args->Release();
  } else if (kind == "newWindow") {
    auto* args = new NewWindowArgs(event.value("url", ""));
    newWindows_.raise(this, args);
    // Sent after the raise, because the handlers decide `handled`, and before the Release, because
    // it is read from the arguments.
    link_.send({{"op", "newWindow"}, {"target", event.value("target", "")}, {"url", event.value("url", "")},
                {"handled", args->handled != FALSE}});
    args->Release();
  } else if (kind == "contextMenu") {
    // The page left the right-click to the browser: its menu opens if the
    // host allows it.
    if (settings_->value("AreDefaultContextMenusEnabled")) link_.send({{"op", "browser"}, {"action", "context-menu"}});
  } else if (kind == "processFailed") {
    // Only "render" means a page crash, which may be reported again; any other kind counts as the
    // end of the browser.
    failed(event.value("kind", "") == "render" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                               : COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  } else if (kind == "closed") {
    // The driver, and Chromium with it, is gone.
    failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  }
}

// A main-frame document is first a navigation, which the host may cancel;
// a request that the host's filters name is then the host's to answer. The
// response's stream is read after the handler has returned, on a thread of
// the stand-in's own, as the runtime reads it.
void WebView::request(const Json& event) {
  // Kept as raw JSON and sent back unchanged, so the driver can match the answer to its request
  // whatever type the id has.
  const Json id = event.value("request", Json());
  const std::string uri = event.value("url", "");
  if (event.value("navigation", false)) {
    // The id is raised before the handlers run, so this event and the later loading and completed
    // events carry the same number. The first navigation is 1, and a cancelled one uses up its
    // number too.
    auto* args = new NavigationArgs(uri, ++navigation_);
    navigations_.raise(this, args);
    const bool cancelled = args->cancelled != FALSE;
    args->Release();
    if (cancelled) {
      link_.send({{"op", "answer"}, {"request", id}, {"action", "fail"}});
      return;
    }
  }
  bool filtered = false;
  for (const auto& filter : filters_) filtered = filtered || matchesFilter(filter, uri);
  if (!filtered) {
    link_.send({{"op", "answer"}, {"request", id}, {"action", "continue"}});
    return;
  }
  auto* args = new RequestedArgs(uri);
  requested_.raise(this, args);
  // Takes the response over from the arguments, so that it survives their Release; the thread
  // below releases it.
  Response* response = args->takeResponse();
  args->Release();
  if (!response) {
    link_.send({{"op", "answer"}, {"request", id}, {"action", "continue"}});
    return;
  }
  // Captures the link and not `this`, because the view may be gone before the body has been read.
  std::thread([&link = link_, id, response] {
    const std::string body = response->readBody();
    // The body travels as hex, since a JSON string cannot hold arbitrary bytes such as those of an
    // image.
    link.send({{"op", "answer"}, {"request", id}, {"action", "fulfil"}, {"status", response->status},
               {"reason", response->reason}, {"headers", response->headers}, {"body", hexOf(body)}});
    response->Release();
  }).detach();  // ends once the answer is sent
}

void WebView::failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (browserGone_) return;
  // Set before the raise, so a nested report is already ignored. A browser "processFailed"
  // followed by "closed" gives one event, while each render crash before that gives its own.
  browserGone_ = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  auto* args = new ProcessFailedArgs(kind);
  processFailed_.raise(this, args);
  args->Release();
}

class Controller final : public ComObject<ICoreWebView2Controller4> {
 public:
  Controller(DriverLink& link, HWND parent)
      : ComObject({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                   &IID_ICoreWebView2Controller4}),
        link_(link),
        parent_(parent),
        view_(new WebView(link)),
        window_(ViewWindow::create(parent, link, view_->settings())) {
    // The link's handler holds the second reference, to the process's end.
    view_->AddRef();
    // Captures the view and not the controller, so events can still arrive safely after the host
    // has released the controller.
    link.onEvent([view = view_](const Json& event) { view->take(event); });
  }
  ~Controller() override { view_->Release(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    STAND_IN_UI_THREAD_ONLY();
    view_->AddRef();
    *view = view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    STAND_IN_UI_THREAD_ONLY();
    bounds_ = bounds;
    if (window_) window_->setBounds(bounds);
    // The driver is told only the size; the position matters to the local window alone. Bounds of
    // left 10, top 20, right 585, bottom 370 are sent as 575 by 350.
    link_.send({{"op", "bounds"}, {"width", bounds.right - bounds.left}, {"height", bounds.bottom - bounds.top}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    STAND_IN_UI_THREAD_ONLY();
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    STAND_IN_UI_THREAD_ONLY();
    visible_ = visible;
    // Visibility stays local to the window: the driver gets no message about it.
    if (window_) window_->setVisible(visible);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    STAND_IN_UI_THREAD_ONLY();
    *visible = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    STAND_IN_UI_THREAD_ONLY();
    if (window_) window_->focus();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    STAND_IN_UI_THREAD_ONLY();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
    STAND_IN_UI_THREAD_ONLY();
    *parent = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    STAND_IN_UI_THREAD_ONLY();
    // As the runtime: opaque, or fully transparent.
    if (colour.A != 0 && colour.A != 255) return E_INVALIDARG;
    // Stored only after the alpha check, so a rejected colour leaves the former one in force.
    background_ = colour;
    if (window_) window_->setBackground(colour);
    link_.send({{"op", "background"}, {"r", colour.R}, {"g", colour.G}, {"b", colour.B}, {"a", colour.A}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* colour) override {
    STAND_IN_UI_THREAD_ONLY();
    *colour = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allowed) override {
    STAND_IN_UI_THREAD_ONLY();
    allowExternalDrop_ = allowed;
    link_.send({{"op", "allowExternalDrop"}, {"value", allowed != FALSE}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allowed) override {
    STAND_IN_UI_THREAD_ONLY();
    *allowed = allowExternalDrop_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    STAND_IN_UI_THREAD_ONLY();
    // The view is closed first, so that the driver's "closed" event, which may follow the message
    // below, is not raised as a failed browser process.
    view_->closedByHost();
    if (window_) window_->close();
    link_.send({{"op", "close"}});
    return S_OK;
  }

 private:
  DriverLink& link_;  // lives until the process exits
  const HWND parent_;
  WebView* view_;
  ViewWindow* window_;  // lives until the process exits
  RECT bounds_{};
  BOOL visible_ = TRUE;
  BOOL allowExternalDrop_ = TRUE;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
};

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  explicit Environment(DriverLink& link) : ComObject(IID_ICoreWebView2Environment), link_(link) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    STAND_IN_UI_THREAD_ONLY();
    if (!IsWindow(parent) || !handler) return E_INVALIDARG;
    // A runtime that never answers: the test's stall mode.
    if (environmentVariable("TARNWICK_STAND_IN_STALL") == "controller") return S_OK;
    handler->AddRef();
    // Captures the link and not `this`, since the host may release the environment before the
    // driver answers.
    link_.call({{"op", "createView"}}, [&link = link_, parent, handler](const Json&) {
      auto* controller = new Controller(link, parent);
      {
        const InHandler running("CreateCoreWebView2ControllerCompleted");
        handler->Invoke(S_OK, controller);
      }
      // Drops the creator's reference: the controller lives on only if the handler has added one.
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

 private:
  DriverLink& link_;  // lives until the process exits
};

}  // namespace

HRESULT createChromiumEnvironment(const std::string& address,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::string error;
  // A failed connection is reported at once through the return value, and the handler is then not
  // called.
  DriverLink* link = DriverLink::connect(address, error);
  if (!link) {
    std::fprintf(stderr, "stand-in WebView2 loader: %s\n", error.c_str());
    // What the real loader answers when it finds no runtime.
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // Installed before the stall and delay modes are looked at, so refusals reach the driver in
  // those modes too.
  reportRefusalsTo([link](const std::string& refusal) { link->send({{"op", "refused"}, {"text", refusal}}); });
  // A runtime that never answers, or one that starts slowly: the test's
  // stall and delay modes.
  if (environmentVariable("TARNWICK_STAND_IN_STALL") == "environment") return S_OK;
  const std::string delay = environmentVariable("TARNWICK_STAND_IN_DELAY_MS");
  // Unset means no delay, and "1500" means 1500 ms. The text must begin with a number, or
  // std::stoul throws.
  const DWORD delayMs = delay.empty() ? 0 : static_cast<DWORD>(std::stoul(delay));
  // As WebView2, the environment arrives later, on this thread.
  handler->AddRef();
  // Runs after this function has returned, so it copies both pointers. It must run exactly once,
  // because it releases the handler's reference.
  auto answer = [link, handler] {
    auto* environment = new Environment(*link);
    {
      const InHandler running("CreateCoreWebView2EnvironmentCompleted");
      handler->Invoke(S_OK, environment);
    }
    environment->Release();
    handler->Release();
  };
  if (delayMs == 0) {
    link->later(answer);
  } else {
    // Sleeping on a separate thread keeps the host's thread free to handle messages; later() then
    // brings the answer back to that thread.
    std::thread([link, answer, delayMs] {
      Sleep(delayMs);
      link->later(answer);
    }).detach();  // ends once the answer is on its way
  }
  return S_OK;
}

}  // namespace tarnwick::stand_in
