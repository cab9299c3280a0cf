// The bridge's way into the page on WebView2: page calls arrive through
// WebMessageReceived; answers and events go back with PostWebMessageAsJson,
// answers as `{"document": <token>, "call": <handle>, "ok": true, "value": <value>}`
// or `{..., "ok": false, "error": <text>}`, events as
// `{"document": <token>, "callback": <handle>, "payload": <value>}`, and the
// console warning for a dropped answer as `{"warning": <text>}`
// (page/bridge/channel.js). The token is the calling document's own.
//
// Why web messages rather than ExecuteScript: the payload crosses as JSON
// that WebView2 parses itself, so no script text is ever built from data;
// messages reach the page in the order they were posted, with no completion
// handler and no COM object per answer.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <list>
#include <optional>
#include <string>

#include "bridge/page_link.h"
#include "bridge/router.h"
#include "win32/com_handler.h"
#include "win32/main_thread.h"

namespace tarnwick::win32 {

// Each document that the view shows is one generation: a page callback handle
// means something only in the document that registered it, so answers and
// events for a replaced document are dropped here. A message posted as a new
// document commits, before ContentLoading, reaches the new document: the
// token it names makes that document drop it.
class WebMessageLink final : public bridge::PageLink {
 public:
  explicit WebMessageLink(MainThread& mainThread) : mainThread_(mainThread) {}

  // Carries the messages of `view` to the router from now on. Main thread.
  Status attach(ICoreWebView2* view, bridge::Router& router);
  // A new document has replaced the old one (ContentLoading). Main thread.
  void documentCreated() { ++generation_; }
  // The view is gone: nothing more reaches a page. Main thread.
  void detach() { view_ = ComPtr<ICoreWebView2>(); }

  // Sends to the current document, whichever it is, naming the token of the
  // latest document that has called.
  void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override;

  // Answers call `callback` of the document of `generation` and `token`, or
  // drops the answer with a console warning when the document has been
  // replaced. Main thread.
  void answer(unsigned generation, const std::string& token, bridge::CallbackId callback, Result<bridge::Json> value);

  MainThread& mainThread() { return mainThread_; }

 private:
  class DocumentLink final : public bridge::PageLink {
   public:
    DocumentLink(WebMessageLink& link, unsigned generation, std::string token)
        : link_(link), generation_(generation), token_(std::move(token)) {}
    void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override {
      link_.emitTo(generation_, token_, callback, std::move(payload), std::move(handedOver));
    }
    unsigned generation() const { return generation_; }
    const std::string& token() const { return token_; }

   private:
    WebMessageLink& link_;
    const unsigned generation_;
    const std::string token_;
  };

  HRESULT onMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  // The link of the current document whose calls carry `token`. Main thread.
  DocumentLink& documentFor(const std::string& token);
  void emitTo(std::optional<unsigned> generation, std::string token, bridge::CallbackId callback,
              bridge::Json payload, std::function<void()> handedOver);
  // Posts one message to the current document. Main thread.
  void post(const bridge::Json& message);

  MainThread& mainThread_;
  ComPtr<ICoreWebView2> view_;
  bridge::Router* router_ = nullptr;
  unsigned generation_ = 0;
  // One per document that has called so far (one per token it sent), kept
  // for the life of the link: a running program's readers may hold one long
  // after its document is gone.
  std::list<DocumentLink> documents_;
};

}  // namespace tarnwick::win32
