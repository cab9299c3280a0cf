// The bridge's way into the page on WebView2: page calls arrive through
// WebMessageReceived; answers and events go back with PostWebMessageAsJson,
// as `{"callback": <handle>, "payload": <value>}`, and the console warning
// for a dropped answer as `{"warning": <text>}` (page/bridge/channel.js).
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

#include "bridge/page_link.h"
#include "bridge/router.h"
#include "win32/com_handler.h"
#include "win32/main_thread.h"

namespace tarnwick::win32 {

// Each document that the view shows is one generation: a page callback handle
// means something only in the document that registered it, so answers and
// events for a replaced document are dropped here.
class WebMessageLink final : public bridge::PageLink {
 public:
  explicit WebMessageLink(MainThread& mainThread) : mainThread_(mainThread) { documents_.emplace_back(*this, 0); }

  // Carries the messages of `view` to the router from now on. Main thread.
  Status attach(ICoreWebView2* view, bridge::Router& router);
  // A new document has replaced the old one (ContentLoading). Main thread.
  void documentCreated() { documents_.emplace_back(*this, ++generation_); }
  // The view is gone: nothing more reaches a page. Main thread.
  void detach() { view_ = ComPtr<ICoreWebView2>(); }

  // Sends to the current document, whichever it is.
  void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override;

  // Answers a call of the document of `generation`: runs its result or
  // failure handle, or drops the answer with a console warning when the
  // document has been replaced. Main thread.
  void answer(unsigned generation, bridge::CallbackId callback, bridge::CallbackId error, Result<bridge::Json> value);

  MainThread& mainThread() { return mainThread_; }

 private:
  class DocumentLink final : public bridge::PageLink {
   public:
    DocumentLink(WebMessageLink& link, unsigned generation) : link_(link), generation_(generation) {}
    void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override {
      link_.emitTo(generation_, callback, std::move(payload), std::move(handedOver));
    }

   private:
    WebMessageLink& link_;
    const unsigned generation_;
  };

  HRESULT onMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  void emitTo(std::optional<unsigned> generation, bridge::CallbackId callback, bridge::Json payload,
              std::function<void()> handedOver);
  // Posts one message to the current document. Main thread.
  void post(const bridge::Json& message);

  MainThread& mainThread_;
  ComPtr<ICoreWebView2> view_;
  bridge::Router* router_ = nullptr;
  unsigned generation_ = 0;
  // One per document shown so far, kept for the life of the link: a running
  // program's readers may hold one long after its document is gone.
  std::list<DocumentLink> documents_;
};

}  // namespace tarnwick::win32
