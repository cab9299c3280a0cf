// The handlers of one web view event that the host registers, raised in the
// order they were added, on the environment's thread.
#pragma once

#include <WebView2.h>

#include <utility>
#include <vector>

#include "strictness.h"

namespace tarnwick::stand_in {

template <class Handler>
class EventSlot {
 public:
  // `event` names the event in what is reported (strictness.h).
  explicit EventSlot(const char* event) : event_(event) {}
  ~EventSlot() {
    for (auto& [token, handler] : handlers_) handler->Release();
  }
  EventSlot(const EventSlot&) = delete;
  EventSlot& operator=(const EventSlot&) = delete;

  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!onUiThread(event_)) return RPC_E_WRONG_THREAD;
    if (!handler || !token) return E_INVALIDARG;
    handler->AddRef();
    token->value = ++lastToken_;
    handlers_.emplace_back(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    if (!onUiThread(event_)) return RPC_E_WRONG_THREAD;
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
    for (auto& [token, handler] : std::vector(handlers_)) {
      handler->AddRef();
      {
        const InHandler running(event_);
        handler->Invoke(sender, args);
      }
      handler->Release();
    }
  }

 private:
  const char* const event_;
  std::vector<std::pair<INT64, Handler*>> handlers_;
  INT64 lastToken_ = 0;
};

}  // namespace tarnwick::stand_in
