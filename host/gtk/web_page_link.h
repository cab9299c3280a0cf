// The bridge's way into the page on WebKitGTK: answers go back through each
// message's reply, events by running script in the current document.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "bridge/page_link.h"
#include "bridge/router.h"
#include "gtk/main_thread.h"
#include "gtk/open_window.h"

namespace tarnwick::gtk {

// Each document that the view shows is one generation: a page callback handle
// means something only in the document that registered it, so answers and
// events for a replaced document are dropped here, never run by their handle
// in the document that replaced it. An answer goes back through its message's
// reply, which settles a promise of the calling document alone. The host
// hears of a new document only after the web process has made it, so each
// event also names the token of the document whose call it serves, and the
// document drops what names another: the generation saves the work, the token
// decides.
class WebPageLink final : public bridge::PageLink {
 public:
  // `window` says whether the view that shows the documents is still there.
  WebPageLink(MainThread& mainThread, const OpenWindow& window) : mainThread_(mainThread), window_(window) {}

  // Connects the message channel of `manager` to the router. Main thread.
  void attach(WebKitUserContentManager* manager, bridge::Router& router);
  // A new document has replaced the old one. Main thread.
  void documentCommitted() { ++generation_; }

  // Sends to the current document, whichever it is, naming the token of the
  // latest document that has called.
  void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override;

  // Runs a page callback by handle in the current document, if that is the
  // document of `token`. Main thread.
  void runCallback(bridge::CallbackId callback, const std::string& token, const bridge::Json& payload,
                   std::function<void()> done);
  // Drops the answer for a call of a replaced document, with a warning on the
  // current document's console. Main thread.
  void dropStaleAnswer(bridge::CallbackId call);

  // Calls whose answer has not yet gone back. Any thread.
  void callStarted() { ++callsInFlight_; }
  void callEnded() { --callsInFlight_; }

  unsigned generation() const { return generation_; }
  // The view, or null once the window is gone. Main thread.
  WebKitWebView* view() const { return window_.view(); }
  MainThread& mainThread() { return mainThread_; }

 private:
  // The page callbacks of one document: its events are dropped once another
  // document has replaced it.
  class DocumentLink final : public bridge::PageLink {
   public:
    DocumentLink(WebPageLink& link, unsigned generation, std::string token)
        : link_(link), generation_(generation), token_(std::move(token)) {}
    void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override {
      link_.emitTo(generation_, token_, callback, std::move(payload), std::move(handedOver));
    }
    unsigned generation() const { return generation_; }
    const std::string& token() const { return token_; }

   private:
    WebPageLink& link_;
    const unsigned generation_;
    const std::string token_;
  };

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);
  // The link of the current document whose calls carry `token`. Main thread.
  DocumentLink& documentFor(const std::string& token);
  // Sends an event to the document of `generation` and `token`, if it is
  // still shown; with no generation, to the current document.
  void emitTo(std::optional<unsigned> generation, std::string token, bridge::CallbackId callback,
              bridge::Json payload, std::function<void()> handedOver);
  void evaluate(const std::string& script, std::function<void()> done);

  // How long the main thread waits for a worker's answer to the only call in
  // flight before it goes back to its event loop: a file call takes tens of
  // microseconds; a long one is answered through the loop as before.
  // Of that wait, the main thread spins through the first part.
  static constexpr std::chrono::microseconds kQuickAnswerWait{500};
  static constexpr std::chrono::microseconds kQuickAnswerSpin{150};
  std::atomic<int> callsInFlight_ = 0;

  // Events in flight to the page: a producer is let go on once its event has
  // been sent, as long as no more than kEventsInFlight await their completion;
  // beyond that it waits for one to complete. Main thread only.
  static constexpr int kEventsInFlight = 32;
  int eventsInFlight_ = 0;
  std::deque<std::function<void()>> heldProducers_;

  MainThread& mainThread_;
  const OpenWindow& window_;
  bridge::Router* router_ = nullptr;
  unsigned generation_ = 0;
  // One per document that has called so far (one per token it sent), kept
  // for the life of the link: a running program's readers may hold one long
  // after its document is gone.
  std::list<DocumentLink> documents_;
};

}  // namespace tarnwick::gtk
