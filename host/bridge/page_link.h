// How answers and events travel back into the page. The window layer
// implements CallReply and PageLink; everything above them is portable.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "bridge/host_call.h"

namespace tarnwick::bridge {

// The way back for one call. The window layer delivers the answer to the
// call's result or failure callback, or drops it with a console warning when
// the document that made the call is gone.
class CallReply {
 public:
  virtual ~CallReply() = default;
  virtual void deliver(Result<Json> answer) = 0;  // any thread, called once
};

// The page's reusable callbacks (a streaming call's event callback).
class PageLink {
 public:
  virtual ~PageLink() = default;
  // Runs the callback with the payload in the page and calls `handedOver`
  // once the page has been given it, or once it was dropped. Any thread.
  virtual void emit(CallbackId callback, Json payload, std::function<void()> handedOver) = 0;
};

// The page's console warning for an answer that arrived after the document
// that made the call had been replaced: the answer is dropped.
std::string staleAnswerWarning(CallbackId call);

// Answers a call exactly once: later answers are ignored, and a call that is
// never answered is failed when its last copy goes away.
class Answer {
 public:
  explicit Answer(std::unique_ptr<CallReply> reply);

  // Copies share the one way back.
  void operator()(Result<Json> answer) const;

 private:
  struct State {
    ~State();
    std::unique_ptr<CallReply> reply;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

// Sends the events of one streaming call. `send` returns only when the page
// has been handed the event, so a producer can go no faster than the page.
class EventSink {
 public:
  EventSink(PageLink& page, CallbackId callback) : page_(page), callback_(callback) {}
  void send(Json payload);

 private:
  PageLink& page_;
  CallbackId callback_;
};

}  // namespace tarnwick::bridge
