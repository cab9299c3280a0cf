// WebKitGTK side of the call bridge. GTK, GLib and WebKit only.
#include "gtk/web_page_link.h"

#include <glib-object.h>

#include "bridge/answer_handoff.h"

namespace tarnwick::gtk {
namespace {

using bridge::Json;

// The way back for one message: its WebKit reply, valid only for the document
// that sent the message. Everything WebKit is touched on the main thread.
struct PendingReply {
  PendingReply(WebPageLink& link, WebKitScriptMessageReply* reply, JSCContext* context, bridge::CallbackId callback)
      : link(link),
        reply(webkit_script_message_reply_ref(reply)),
        context(JSC_CONTEXT(g_object_ref(context))),
        generation(link.generation()),
        callback(callback) {
    link.callStarted();
  }
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
    link.callEnded();
  }

  // The reply settles the calling document's own promise, so it can reach no
  // other document: a value goes as its JSON text (a string crosses into the
  // page far faster than an object graph), which the page parses in the one
  // step it takes anyway to turn a failure into its text; a failure goes as
  // the promise's rejection.
  void deliver(Result<Json> answer) {
    if (!link.view()) return;
    if (link.generation() != generation) {
      // The calling document is gone. Its handles may well be in use in the
      // new one, which must not receive this answer.
      if (callback != 0) link.dropStaleAnswer(callback);
      return;
    }
    if (!answer) {
      webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
      return;
    }
    std::string text = answer->dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebPageLink& link;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  unsigned generation;
  bridge::CallbackId callback;  // names the call in a warning
};

// A worker's answer handed to the waiting main thread, with the reply it is
// for: the main thread then holds the last reference, and WebKit's objects
// are let go of there.
struct QuickReply {
  std::shared_ptr<PendingReply> pending;
  Result<Json> answer;
};
using ReplyHandoff = bridge::AnswerHandoff<QuickReply>;

class WebCallReply final : public bridge::CallReply {
 public:
  WebCallReply(std::shared_ptr<PendingReply> pending, std::shared_ptr<ReplyHandoff> handoff)
      : pending_(std::move(pending)), handoff_(std::move(handoff)) {}

  void deliver(Result<Json> answer) override {
    // An answer given while the message is handled (a custom command) goes
    // back at once; a worker's answer goes to the main thread if it is still
    // waiting for it, else through the event loop.
    if (g_main_context_is_owner(g_main_context_default())) {
      handoff_->close();
      pending_->deliver(std::move(answer));
      pending_.reset();
      return;
    }
    QuickReply quick{std::move(pending_), std::move(answer)};
    if (handoff_->offer(quick)) return;
    WebPageLink& link = quick.pending->link;
    link.mainThread().post([quick = std::move(quick)]() mutable { quick.pending->deliver(std::move(quick.answer)); });
  }

 private:
  std::shared_ptr<PendingReply> pending_;
  std::shared_ptr<ReplyHandoff> handoff_;
};

}  // namespace

void WebPageLink::attach(WebKitUserContentManager* manager, bridge::Router& router) {
  router_ = &router;
  g_signal_connect(manager, "script-message-with-reply-received::tarnwick", G_CALLBACK(onMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tarnwick", nullptr);
}

gboolean WebPageLink::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
  auto& self = *static_cast<WebPageLink*>(data);
  WebKitWebView* view = self.view();
  if (!view) return FALSE;
  // Messages carry no frame or origin of their own: the bridge lives only in
  // the top frame, whose address is the view's.
  const char* uri = webkit_web_view_get_uri(view);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  auto decoded = bridge::decodeHostCall(text);
  bridge::CallbackId callback = decoded ? decoded->callback : 0;
  DocumentLink& caller = self.documentFor(decoded ? decoded->document : std::string());
  auto pending = std::make_shared<PendingReply>(self, reply, jsc_value_get_context(value), callback);
  auto handoff = std::make_shared<ReplyHandoff>();
  self.router_->route(uri ? uri : "", std::move(decoded),
                      bridge::Answer(std::make_unique<WebCallReply>(pending, handoff)), caller);
  // A page awaiting this one call gets a quick answer without a second trip
  // through the event loop; with other calls outstanding nothing is held up.
  auto limit = self.callsInFlight_ == 1 ? kQuickAnswerWait : std::chrono::microseconds::zero();
  if (auto quick = handoff->await(limit, kQuickAnswerSpin)) quick->pending->deliver(std::move(quick->answer));
  return TRUE;
}

WebPageLink::DocumentLink& WebPageLink::documentFor(const std::string& token) {
  // The current document's links are the last ones made; a page sends one
  // token, so this finds it at once.
  for (auto it = documents_.rbegin(); it != documents_.rend() && it->generation() == generation_; ++it)
    if (it->token() == token) return *it;
  return documents_.emplace_back(*this, generation_, token);
}

void WebPageLink::runCallback(bridge::CallbackId callback, const std::string& token, const Json& payload,
                              std::function<void()> done) {
  evaluate("window.tarnwickBridge && window.tarnwickBridge.run(" + std::to_string(callback) + "," +
               payload.dump(-1, ' ', false, Json::error_handler_t::replace) + "," + Json(token).dump() + ")",
           std::move(done));
}

void WebPageLink::dropStaleAnswer(bridge::CallbackId call) {
  evaluate("console.warn(" + Json(bridge::staleAnswerWarning(call)).dump() + ")", [] {});
}

void WebPageLink::evaluate(const std::string& script, std::function<void()> done) {
  WebKitWebView* view = this->view();
  if (!view) {
    done();
    return;
  }
  auto* pending = new std::function<void()>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* finished = static_cast<std::function<void()>*>(data);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
          g_object_unref(value);
        (*finished)();
        delete finished;
      },
      pending);
}

void WebPageLink::emit(bridge::CallbackId callback, Json payload, std::function<void()> handedOver) {
  emitTo(std::nullopt, {}, callback, std::move(payload), std::move(handedOver));
}

void WebPageLink::emitTo(std::optional<unsigned> generation, std::string token, bridge::CallbackId callback,
                         Json payload, std::function<void()> handedOver) {
  mainThread_.post([this, generation, token = std::move(token), callback, payload = std::move(payload),
                    handedOver = std::move(handedOver)]() mutable {
    if (generation && *generation != generation_) {
      handedOver();  // the document that registered the callback is gone
      return;
    }
    if (!generation && !documents_.empty()) token = documents_.back().token();
    ++eventsInFlight_;
    runCallback(callback, token, payload, [this] {
      --eventsInFlight_;
      if (!heldProducers_.empty()) {
        auto next = std::move(heldProducers_.front());
        heldProducers_.pop_front();
        next();
      }
    });
    if (eventsInFlight_ <= kEventsInFlight)
      handedOver();
    else
      heldProducers_.push_back(std::move(handedOver));
  });
}

}  // namespace tarnwick::gtk
