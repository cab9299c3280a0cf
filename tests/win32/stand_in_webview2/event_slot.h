// The handlers of one web view event that the host registers, raised in the
// order they were added, on the thread that raises the event.
#pragma once

#include <WebView2.h>

#include <utility>
#include <vector>

namespace tarnwick::stand_in {

template <class Handler>
class EventSlot {
 public:
  ~EventSlot() {
    for (auto& [token, handler] : handlers_) handler->Release();
  }
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    handler->AddRef();
    token->value = ++lastToken_;
    handlers_.emplace_back(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    for (auto at = handlers_.begin(); at != handlers_.end(); ++at)
      if (at->first == token.value) {
        at->second->Release();
        handlers_.erase(at);
        break;
      }
    return S_OK;
  }
  // A handler may add or remove handlers while it runs: the event goes to
  // those registered when it was raised.
  template <class Args>
  void raise(ICoreWebView2* sender, Args* args) {
    for (auto& [token, handler] : std::vector(handlers_)) handler->Invoke(sender, args);
  }

 private:
  std::vector<std::pair<INT64, Handler*>> handlers_;
  INT64 lastToken_ = 0;
};

}  // namespace tarnwick::stand_in
