// Win32, WebView2 and portable C++ only.
#include "chromium_environment.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "com_object.h"
#include "com_text.h"
#include "event_slot.h"
#include "web_resource_response.h"
#include "driver_link.h"

namespace tarnwick::stand_in {
namespace {

using Json = DriverLink::Json;

// WebView2's filter wildcard: "*" stands for any text.
bool matchesFilter(const std::string& pattern, const std::string& uri) {
  std::size_t p = 0, u = 0, star = std::string::npos, resume = 0;
  while (u < uri.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = u;
    } else if (p < pattern.size() && pattern[p] == uri[u]) {
      ++p;
      ++u;
    } else if (star != std::string::npos) {
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::string uri) : ComObject(IID_ICoreWebView2WebResourceRequest), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }

 private:
  const std::string uri_;
};

class RequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit RequestedArgs(std::string uri)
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
    if (given) given->AddRef();
    if (response) response->Release();
    response = given;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response = nullptr;  // only ever one of ours

 private:
  Request* request_;
};

class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string json)
      : ComObject(IID_ICoreWebView2WebMessageReceivedEventArgs), source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = comString(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = comString(json_);
    return S_OK;
  }
  // As WebView2: only a message that is a string can be had as one.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    const Json message = Json::parse(json_, nullptr, false);
    if (!message.is_string()) {
      *text = nullptr;
      return E_INVALIDARG;
    }
    *text = comString(message.get<std::string>());
    return S_OK;
  }

 private:
  const std::string source_, json_;
};

class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::string uri) : ComObject(IID_ICoreWebView2NavigationStartingEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancelled;
    return S_OK;
  }
  BOOL cancelled = FALSE;

 private:
  const std::string uri_;
};

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : ComObject(IID_ICoreWebView2NewWindowRequestedEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL given) override {
    handled = given;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* given) override {
    *given = handled;
    return S_OK;
  }
  BOOL handled = FALSE;

 private:
  const std::string uri_;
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
  const COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs() : ComObject(IID_ICoreWebView2ContentLoadingEventArgs) {}
};

class WebView final : public ComObject<ICoreWebView2> {
 public:
  explicit WebView(DriverLink& link) : ComObject(IID_ICoreWebView2), link_(link) {}

  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    filters_.push_back(utf8(uri));
    link_.send({{"op", "filter"}, {"pattern", filters_.back()}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (handler) handler->AddRef();
    link_.call({{"op", "addScript"}, {"source", utf8(script)}}, [handler](const Json& result) {
      if (!handler) return;
      handler->Invoke(S_OK, wide(result.value("identifier", "")).c_str());
      handler->Release();
    });
    return S_OK;
  }
  // The answer of Page.navigate is not awaited: the document's request
  // comes to this thread first.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    link_.send({{"op", "navigate"}, {"url", utf8(uri)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    link_.send({{"op", "post"}, {"json", utf8(json)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return requested_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override { return requested_.remove(token); }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return messages_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override { return messages_.remove(token); }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return navigations_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override { return navigations_.remove(token); }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return newWindows_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override { return newWindows_.remove(token); }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    return contentLoading_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override { return contentLoading_.remove(token); }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return processFailed_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override { return processFailed_.remove(token); }

  // One event of the driver, on the environment's thread.
  void take(const Json& event);
  void closedByHost() { closed_ = true; }

 private:
  void request(const Json& event);
  void failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

  DriverLink& link_;  // lives until the process exits
  std::vector<std::string> filters_;
  bool closed_ = false;
  bool browserGone_ = false;
  EventSlot<ICoreWebView2WebResourceRequestedEventHandler> requested_;
  EventSlot<ICoreWebView2WebMessageReceivedEventHandler> messages_;
  EventSlot<ICoreWebView2NavigationStartingEventHandler> navigations_;
  EventSlot<ICoreWebView2NewWindowRequestedEventHandler> newWindows_;
  EventSlot<ICoreWebView2ContentLoadingEventHandler> contentLoading_;
  EventSlot<ICoreWebView2ProcessFailedEventHandler> processFailed_;
};

void WebView::take(const Json& event) {
  if (closed_ || !event.is_object()) return;
  const std::string kind = event.value("event", "");
  if (kind == "request") {
    request(event);
  } else if (kind == "message") {
    auto* args = new MessageArgs(event.value("source", ""), event.value("json", ""));
    messages_.raise(this, args);
    args->Release();
  } else if (kind == "contentLoading") {
    auto* args = new ContentLoadingArgs();
    contentLoading_.raise(this, args);
    args->Release();
  } else if (kind == "newWindow") {
    auto* args = new NewWindowArgs(event.value("url", ""));
    newWindows_.raise(this, args);
    link_.send({{"op", "newWindow"}, {"target", event.value("target", "")}, {"session", event.value("session", "")},
                {"url", event.value("url", "")}, {"handled", args->handled != FALSE}});
    args->Release();
  } else if (kind == "processFailed") {
    failed(event.value("kind", "") == "render" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                               : COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  } else if (kind == "closed") {
    // The driver, and Chromium with it, is gone.
    failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  }
}

// A main-frame document is first a navigation, which the host may cancel;
// a request that the host's filters name is then the host's to answer.
void WebView::request(const Json& event) {
  const Json id = event.value("request", Json());
  const std::string uri = event.value("url", "");
  if (event.value("navigation", false)) {
    auto* args = new NavigationArgs(uri);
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
  if (auto* response = static_cast<Response*>(args->response))
    link_.send({{"op", "answer"}, {"request", id}, {"action", "fulfil"}, {"status", response->status},
                {"reason", response->reason}, {"headers", response->headers}, {"body", hexOf(response->body)}});
  else
    link_.send({{"op", "answer"}, {"request", id}, {"action", "continue"}});
  args->Release();
}

void WebView::failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (browserGone_) return;
  browserGone_ = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  auto* args = new ProcessFailedArgs(kind);
  processFailed_.raise(this, args);
  args->Release();
}

class Controller final : public ComObject<ICoreWebView2Controller> {
 public:
  explicit Controller(DriverLink& link) : ComObject(IID_ICoreWebView2Controller), link_(link), view_(new WebView(link)) {
    // The link's handler holds the second reference, to the process's end.
    view_->AddRef();
    link.onEvent([view = view_](const Json& event) { view->take(event); });
  }
  ~Controller() override { view_->Release(); }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    view_->AddRef();
    *view = view_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    link_.send({{"op", "bounds"}, {"width", bounds.right - bounds.left}, {"height", bounds.bottom - bounds.top}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    view_->closedByHost();
    link_.send({{"op", "close"}});
    return S_OK;
  }

 private:
  DriverLink& link_;  // lives until the process exits
  WebView* view_;
  RECT bounds_{};
};

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  explicit Environment(DriverLink& link) : ComObject(IID_ICoreWebView2Environment), link_(link) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    handler->AddRef();
    link_.call({{"op", "createView"}}, [&link = link_, handler](const Json&) {
      auto* controller = new Controller(link);
      handler->Invoke(S_OK, controller);
      controller->Release();
      handler->Release();
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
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
  DriverLink* link = DriverLink::connect(address, error);
  if (!link) {
    std::fprintf(stderr, "stand-in WebView2 loader: %s\n", error.c_str());
    // What the real loader answers when it finds no runtime.
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // As WebView2, the environment arrives later, on this thread.
  handler->AddRef();
  link->later([link, handler] {
    auto* environment = new Environment(*link);
    handler->Invoke(S_OK, environment);
    environment->Release();
    handler->Release();
  });
  return S_OK;
}

}  // namespace tarnwick::stand_in
