// The response that the host makes for a resource request: its status,
// reason and headers, and its body's stream, which is read as the runtime
// reads it, after the host's handler has returned and on another thread.
#pragma once

#include <WebView2.h>

#include <string>

#include "com_object.h"
#include "com_text.h"

namespace tarnwick::stand_in {

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : ComObject(IID_ICoreWebView2WebResourceResponse),
        status(status),
        reason(utf8(reason)),
        headers(utf8(headers)),
        content_(content) {
    if (content_) content_->AddRef();
  }
  ~Response() override {
    if (content_) content_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* code) override {
    STAND_IN_UI_THREAD_ONLY();
    *code = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* phrase) override {
    STAND_IN_UI_THREAD_ONLY();
    *phrase = comString(reason);
    return S_OK;
  }

  // The whole body, read from where the stream stands: the stand-in's own
  // reader thread only, once the host has let go of the response.
  std::string readBody() const {
    std::string body;
    if (!content_) return body;
    char buffer[64 * 1024];
    for (ULONG read = 0; SUCCEEDED(content_->Read(buffer, sizeof buffer, &read)) && read > 0;)
      body.append(buffer, read);
    return body;
  }

  const int status;
  const std::string reason, headers;

 private:
  IStream* content_;
};

}  // namespace tarnwick::stand_in
