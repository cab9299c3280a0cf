// The bridge's way into the page on WebKitGTK: answers go back through each
// message's reply, events by running script in the current document.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "bridge/page_link.h"
#include "bridge/router.h"
#include "gtk/main_thread.h"

namespace tarnwick::gtk {

class WebPageLink final : public bridge::PageLink {
 public:
  explicit WebPageLink(MainThread& mainThread) : mainThread_(mainThread) {}

  // Connects the message channel of `manager` to the router; `view` shows the
  // documents that send the messages. Main thread.
  void attach(WebKitWebView* view, WebKitUserContentManager* manager, bridge::Router& router);
  // A new document has replaced the old one: answers for the old one's calls
  // now find no callback. Main thread.
  void documentCommitted() { ++generation_; }
  void detach() { view_ = nullptr; }

  void emit(bridge::CallbackId callback, bridge::Json payload, std::function<void()> handedOver) override;

  // Runs a page callback by handle in the current document; the bridge script
  // warns on the console when the callback no longer exists. Main thread.
  void runCallback(bridge::CallbackId callback, const bridge::Json& payload, std::function<void()> done);

  // Calls whose answer has not yet gone back. Any thread.
  void callStarted() { ++callsInFlight_; }
  void callEnded() { --callsInFlight_; }

  unsigned generation() const { return generation_; }
  WebKitWebView* view() const { return view_; }
  MainThread& mainThread() { return mainThread_; }

 private:
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);

  // How long the main thread waits for a worker's answer to the only call in
  // flight before it goes back to its event loop: a file call takes tens of
  // microseconds; a long one is answered through the loop as before.
  static constexpr std::chrono::microseconds kQuickAnswerWait{500};
  std::atomic<int> callsInFlight_ = 0;

  // Events in flight to the page: a producer is let go on once its event has
  // been sent, as long as no more than kEventsInFlight await their completion;
  // beyond that it waits for one to complete. Main thread only.
  static constexpr int kEventsInFlight = 32;
  int eventsInFlight_ = 0;
  std::deque<std::function<void()>> heldProducers_;

  MainThread& mainThread_;
  WebKitWebView* view_ = nullptr;
  bridge::Router* router_ = nullptr;
  unsigned generation_ = 0;
};

}  // namespace tarnwick::gtk
