// The arguments that the stand-in hands the host's event handlers, the same
// in both modes: what the runtime's carry, answered on the environment's
// thread only.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string>
#include <vector>

#include "com_object.h"
#include "com_text.h"
#include "web_resource_response.h"

namespace tarnwick::stand_in {

// Hands event data to the host through COM getters and brings the host's answers back. Whoever
// raises an event builds the arguments object, holding its first reference, and passes it to the
// handlers in turn, which therefore share one object and see each other's changes. Strings go out
// as fresh copies for the receiver to free, and objects with a reference for the receiver to
// release. What the host decides (a response, a cancellation, a handled flag) stays in the object
// for the raiser to read afterwards.
class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::string uri) : ComObject(IID_ICoreWebView2WebResourceRequest), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    STAND_IN_UI_THREAD_ONLY();
    *uri = comString(uri_);
    return S_OK;
  }
  // The constructor takes no method, so a request reports GET whatever it came from.
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    STAND_IN_UI_THREAD_ONLY();
    *method = comString(std::wstring(L"GET"));
    return S_OK;
  }

 private:
  const std::string uri_;
};

class RequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  // The new Request starts with one reference, which belongs to this object until its destructor.
  explicit RequestedArgs(std::string uri)
      : ComObject(IID_ICoreWebView2WebResourceRequestedEventArgs), request_(new Request(std::move(uri))) {}
  ~RequestedArgs() override {
    // Gives up only this object's reference: a request or response that the host still holds
    // outlives the event.
    request_->Release();
    if (response_) response_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    STAND_IN_UI_THREAD_ONLY();
    // Counted for the caller before the pointer leaves, so it stays valid once these arguments are
    // gone.
    request_->AddRef();
    *request = request_;
    return S_OK;
  }
  // As the runtime: only a response that its environment made is taken.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
    STAND_IN_UI_THREAD_ONLY();
    auto* response = dynamic_cast<Response*>(given);
    if (given && !response) return E_INVALIDARG;
    // The new reference comes before the old one is dropped: putting the same response twice would
    // otherwise delete it in between.
    if (response) response->AddRef();
    if (response_) response_->Release();
    response_ = response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    STAND_IN_UI_THREAD_ONLY();
    // With no response set the caller gets null and still S_OK.
    if (response_) response_->AddRef();
    *response = response_;
    return S_OK;
  }

  // The response the host gave, with a reference of the caller's; null when none.
  Response* takeResponse() {
    // Hands the reference over without counting: the field is emptied so that the destructor does
    // not release it too. A second call gives null.
    Response* taken = response_;
    response_ = nullptr;
    return taken;
  }

 private:
  Request* request_;
  // Owned when not null; put_Response and takeResponse are what change it.
  Response* response_ = nullptr;
};

class File final : public ComObject<ICoreWebView2File> {
 public:
  explicit File(std::string path) : ComObject(IID_ICoreWebView2File), path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override {
    STAND_IN_UI_THREAD_ONLY();
    *path = comString(path_);
    return S_OK;
  }

 private:
  const std::string path_;
};

// A fixed list of files in the order of the paths given. It holds one reference to each File for
// its whole life.
class Files final : public ComObject<ICoreWebView2ObjectCollectionView> {
 public:
  explicit Files(const std::vector<std::string>& paths) : ComObject(IID_ICoreWebView2ObjectCollectionView) {
    for (const auto& path : paths) files_.push_back(new File(path));
  }
  ~Files() override {
    for (File* file : files_) file->Release();
  }
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    STAND_IN_UI_THREAD_ONLY();
    *count = static_cast<UINT32>(files_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    STAND_IN_UI_THREAD_ONLY();
    // With two files, 0 and 1 are valid; 2 fails and leaves the caller's pointer unwritten.
    if (index >= files_.size()) return E_INVALIDARG;
    files_[index]->AddRef();
    *value = files_[index];
    return S_OK;
  }

 private:
  std::vector<File*> files_;
};

// A message that a document posted: its JSON form, and the files posted with
// it (Windows paths), if any.
class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  // Both interface versions are listed because QueryInterface knows no IID beyond its list. The
  // collection is made even for a message without files, so the host then finds a count of 0 and
  // not a null pointer.
  MessageArgs(std::string source, std::string json, const std::vector<std::string>& files = {})
      : ComObject({&IID_ICoreWebView2WebMessageReceivedEventArgs, &IID_ICoreWebView2WebMessageReceivedEventArgs2}),
        source_(std::move(source)),
        json_(std::move(json)),
        files_(new Files(files)) {}
  ~MessageArgs() override { files_->Release(); }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    STAND_IN_UI_THREAD_ONLY();
    *source = comString(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    STAND_IN_UI_THREAD_ONLY();
    *json = comString(json_);
    return S_OK;
  }
  // Only a message that is a string can be had as one.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override {
    STAND_IN_UI_THREAD_ONLY();
    // The same collection goes to whoever asks, with a reference more each time.
    files_->AddRef();
    *objects = files_;
    return S_OK;
  }

 private:
  // The JSON is kept as text: get_WebMessageAsJson returns it as it came, and only
  // TryGetWebMessageAsString parses it.
  const std::string source_, json_;
  Files* files_;
};

class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  // The navigation number comes from the raiser; giving the same one to the later events of a
  // navigation is what lets the host match them.
  NavigationArgs(std::string uri, UINT64 navigation)
      : ComObject(IID_ICoreWebView2NavigationStartingEventArgs), uri_(std::move(uri)), navigation_(navigation) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    STAND_IN_UI_THREAD_ONLY();
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    STAND_IN_UI_THREAD_ONLY();
    // With several handlers the last value put wins, so a later FALSE undoes an earlier TRUE.
    cancelled = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    STAND_IN_UI_THREAD_ONLY();
    *cancel = cancelled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation) override {
    STAND_IN_UI_THREAD_ONLY();
    *navigation = navigation_;
    return S_OK;
  }
  // Public so that the raiser can read it directly once the handlers have run; FALSE lets the
  // navigation go on if no handler speaks up.
  BOOL cancelled = FALSE;

 private:
  const std::string uri_;
  const UINT64 navigation_;
};

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : ComObject(IID_ICoreWebView2NewWindowRequestedEventArgs), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    STAND_IN_UI_THREAD_ONLY();
    *uri = comString(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL given) override {
    STAND_IN_UI_THREAD_ONLY();
    handled = given;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* given) override {
    STAND_IN_UI_THREAD_ONLY();
    *given = handled;
    return S_OK;
  }
  // Stays FALSE unless a handler puts another value; open to the raiser as `cancelled` is in
  // NavigationArgs.
  BOOL handled = FALSE;

 private:
  const std::string uri_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : ComObject(IID_ICoreWebView2ProcessFailedEventArgs), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    STAND_IN_UI_THREAD_ONLY();
    *kind = kind_;
    return S_OK;
  }

 private:
  const COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  explicit ContentLoadingArgs(UINT64 navigation)
      : ComObject(IID_ICoreWebView2ContentLoadingEventArgs), navigation_(navigation) {}
  // Content is reported as an ordinary page whatever the navigation; a failure shows in
  // NavigationCompletedArgs instead.
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* errorPage) override {
    STAND_IN_UI_THREAD_ONLY();
    *errorPage = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation) override {
    STAND_IN_UI_THREAD_ONLY();
    *navigation = navigation_;
    return S_OK;
  }

 private:
  const UINT64 navigation_;
};

// A navigation has ended: its document has loaded (success), or it was
// cancelled or failed.
class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  // Success and status are stored independently and not checked against each other, so the raiser
  // must pass a pair that agrees.
  NavigationCompletedArgs(BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 navigation)
      : ComObject(IID_ICoreWebView2NavigationCompletedEventArgs), success_(success), status_(status), navigation_(navigation) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    STAND_IN_UI_THREAD_ONLY();
    *success = success_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    STAND_IN_UI_THREAD_ONLY();
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation) override {
    STAND_IN_UI_THREAD_ONLY();
    *navigation = navigation_;
    return S_OK;
  }

 private:
  const BOOL success_;
  const COREWEBVIEW2_WEB_ERROR_STATUS status_;
  const UINT64 navigation_;
};

}  // namespace tarnwick::stand_in
