// WebView2 side of the call bridge. Win32, WebView2 and portable C++ only.
#include "win32/web_message_link.h"

#include <objbase.h>

#include "platform/win32/wide_text.h"
#include "win32/dropped_files.h"

namespace tarnwick::win32 {
namespace {

using bridge::Json;

// The way back for one call: to the link on the main thread, with the
// document the call came from.
class WebCallReply final : public bridge::CallReply {
 public:
  WebCallReply(WebMessageLink& link, unsigned generation, std::string token, bridge::CallbackId callback)
      : link_(link), generation_(generation), token_(std::move(token)), callback_(callback) {}

  void deliver(Result<Json> answer) override {
    if (link_.mainThread().isCurrent()) {
      link_.answer(generation_, token_, callback_, std::move(answer));
      return;
    }
    link_.mainThread().post([&link = link_, generation = generation_, token = token_, callback = callback_,
                             answer = std::move(answer)]() mutable {
      link.answer(generation, token, callback, std::move(answer));
    });
  }

 private:
  WebMessageLink& link_;
  const unsigned generation_;
  const std::string token_;
  const bridge::CallbackId callback_;
};

// A string that WebView2 allocated for the caller.
std::string takeString(LPWSTR text) {
  std::string utf8;
  if (text) {
    if (auto converted = platform::win32::utf8FromWide(text)) utf8 = std::move(*converted);
    CoTaskMemFree(text);
  }
  return utf8;
}

}  // namespace

Status WebMessageLink::attach(ICoreWebView2* view, bridge::Router& router) {
  view_ = ComPtr<ICoreWebView2>::share(view);
  router_ = &router;
  auto* handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return onMessage(args); });
  EventRegistrationToken token;
  const HRESULT added = view->add_WebMessageReceived(handler, &token);
  handler->Release();
  if (FAILED(added)) return fail("cannot receive the page's messages");
  return Done{};
}

HRESULT WebMessageLink::onMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (!view_) return S_OK;
  if (carriesObjects(args)) return S_OK;  // files dropped on the page (dropped_files.h), not a call
  // The address of the document that posted the message, as the web view
  // reports it: the router refuses every other origin than the page's.
  LPWSTR source = nullptr;
  args->get_Source(&source);
  const std::string document = takeString(source);
  LPWSTR message = nullptr;
  std::string text;
  if (SUCCEEDED(args->TryGetWebMessageAsString(&message))) text = takeString(message);
  auto decoded = bridge::decodeHostCall(text);
  const bridge::CallbackId callback = decoded ? decoded->callback : 0;
  std::string token = decoded ? decoded->document : std::string();
  DocumentLink& caller = documentFor(token);
  router_->route(document, std::move(decoded),
                 bridge::Answer(std::make_unique<WebCallReply>(*this, generation_, std::move(token), callback)), caller);
  return S_OK;
}

WebMessageLink::DocumentLink& WebMessageLink::documentFor(const std::string& token) {
  // The current document's links are the last ones made; a page sends one
  // token, so this finds it at once.
  for (auto it = documents_.rbegin(); it != documents_.rend() && it->generation() == generation_; ++it)
    if (it->token() == token) return *it;
  return documents_.emplace_back(*this, generation_, token);
}

void WebMessageLink::answer(unsigned generation, const std::string& token, bridge::CallbackId callback,
                            Result<Json> value) {
  // A message that did not decode names no call to answer.
  if (!view_ || callback == 0) return;
  if (generation != generation_) {
    // The calling document is gone. Its handles may well be in use in the
    // new one, which must not receive this answer.
    post(Json{{"warning", bridge::staleAnswerWarning(callback)}});
    return;
  }
  Json message{{"document", token}, {"call", callback}, {"ok", value.ok()}};
  if (value)
    message["value"] = std::move(value.value());
  else
    message["error"] = value.error();
  post(message);
}

void WebMessageLink::emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) {
  emitTo(std::nullopt, {}, callback, std::move(payload), std::move(handedOver));
}

void WebMessageLink::emitTo(std::optional<unsigned> generation, std::string token, bridge::CallbackId callback,
                            Json payload, std::function<void()> handedOver) {
  mainThread_.post([this, generation, token = std::move(token), callback, payload = std::move(payload),
                    handedOver = std::move(handedOver)]() mutable {
    // An event for a replaced document is dropped; either way the producer
    // may go on once the main thread has taken the event.
    if (!generation && !documents_.empty()) token = documents_.back().token();
    if (!generation || *generation == generation_)
      post(Json{{"document", std::move(token)}, {"callback", callback}, {"payload", std::move(payload)}});
    handedOver();
  });
}

void WebMessageLink::post(const Json& message) {
  if (!view_) return;
  auto wide = platform::win32::wideFromUtf8(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (wide) view_->PostWebMessageAsJson(wide->c_str());
}

}  // namespace tarnwick::win32
