// Win32, WebView2 and portable C++ only.
#include "event_args.h"

#include <nlohmann/json.hpp>

namespace tarnwick::stand_in {

// Parses the stored JSON anew: "\"hi\"" gives hi, while 5, {} or malformed text gives null and
// E_INVALIDARG.
HRESULT STDMETHODCALLTYPE MessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
  STAND_IN_UI_THREAD_ONLY();
  const auto message = nlohmann::json::parse(json_, nullptr, false);
  if (!message.is_string()) {
    *text = nullptr;
    return E_INVALIDARG;
  }
  *text = comString(message.get<std::string>());
  return S_OK;
}

}  // namespace tarnwick::stand_in
