// The response that the host makes for a resource request: its status,
// reason, headers and the whole body read from its stream.
#pragma once

#include <WebView2.h>

#include <string>

#include "com_object.h"
#include "com_text.h"

namespace tarnwick::stand_in {

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : ComObject(IID_ICoreWebView2WebResourceResponse), status(status), reason(utf8(reason)), headers(utf8(headers)) {
    if (!content) return;
    STATSTG stat{};
    content->Stat(&stat, STATFLAG_NONAME);
    body.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    LARGE_INTEGER start{};
    content->Seek(start, STREAM_SEEK_SET, nullptr);
    content->Read(body.data(), static_cast<ULONG>(body.size()), &read);
    body.resize(read);
  }
  const int status;
  const std::string reason, headers;
  std::string body;
};

}  // namespace tarnwick::stand_in
