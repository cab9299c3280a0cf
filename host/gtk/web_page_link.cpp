// WebKitGTK side of the call bridge. GTK, GLib and WebKit only.
#include "gtk/web_page_link.h"

#include <glib-object.h>

namespace tarnwick::gtk {
namespace {

using bridge::Json;

// The way back for one message: its WebKit reply, valid only for the document
// that sent the message. Everything WebKit is touched on the main thread.
class WebCallReply final : public bridge::CallReply {
 public:
  WebCallReply(WebPageLink& link, WebKitScriptMessageReply* reply, JSCContext* context, bridge::CallbackId callback,
               bridge::CallbackId error)
      : pending_(std::make_unique<Pending>(link, reply, context, callback, error)) {}

  void deliver(Result<Json> answer) override {
    Json reply = answer ? Json{{"ok", true}, {"value", std::move(answer.value())}}
                        : Json{{"ok", false}, {"error", answer.error()}};
    // An answer given while the message is handled (a custom command) goes
    // back at once; others travel to the main thread first.
    if (g_main_context_is_owner(g_main_context_default())) {
      pending_->deliver(reply);
      pending_.reset();
      return;
    }
    WebPageLink& link = pending_->link;
    link.mainThread().post([pending = std::shared_ptr<Pending>(std::move(pending_)), reply = std::move(reply)] {
      pending->deliver(reply);
    });
  }

 private:
  struct Pending {
    Pending(WebPageLink& link, WebKitScriptMessageReply* reply, JSCContext* context, bridge::CallbackId callback,
            bridge::CallbackId error)
        : link(link),
          reply(webkit_script_message_reply_ref(reply)),
          context(JSC_CONTEXT(g_object_ref(context))),
          generation(link.generation()),
          callback(callback),
          error(error) {}
    ~Pending() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }

    void deliver(const Json& answer) {
      if (!link.view()) return;
      if (link.generation() == generation) {
        std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_from_json(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else if (callback != 0) {
        // The calling document is gone: the new one has no such callback and
        // says so on its console.
        bool ok = answer["ok"].get<bool>();
        link.runCallback(ok ? callback : error, ok ? answer["value"] : answer["error"], [] {});
      }
    }

    WebPageLink& link;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    unsigned generation;
    bridge::CallbackId callback, error;
  };
  std::unique_ptr<Pending> pending_;  // handed to the main thread by deliver()
};

}  // namespace

void WebPageLink::attach(WebKitWebView* view, WebKitUserContentManager* manager, bridge::Router& router) {
  view_ = view;
  router_ = &router;
  g_signal_connect(manager, "script-message-with-reply-received::tarnwick", G_CALLBACK(onMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tarnwick", nullptr);
}

gboolean WebPageLink::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
  auto& self = *static_cast<WebPageLink*>(data);
  if (!self.view_) return FALSE;
  // Messages carry no frame or origin of their own: the bridge lives only in
  // the top frame, whose address is the view's.
  const char* uri = webkit_web_view_get_uri(self.view_);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  auto decoded = bridge::decodeHostCall(text);
  bridge::CallbackId callback = decoded ? decoded->callback : 0, error = decoded ? decoded->error : 0;
  bridge::Answer answer(
      std::make_unique<WebCallReply>(self, reply, jsc_value_get_context(value), callback, error));
  self.router_->route(uri ? uri : "", std::move(decoded), std::move(answer));
  return TRUE;
}

void WebPageLink::runCallback(bridge::CallbackId callback, const Json& payload, std::function<void()> done) {
  if (!view_) {
    done();
    return;
  }
  std::string script = "window.__TARNWICK_INTERNALS__ && window.__TARNWICK_INTERNALS__.run(" +
                       std::to_string(callback) + "," +
                       payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  auto* pending = new std::function<void()>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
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
  mainThread_.post([this, callback, payload = std::move(payload), handedOver = std::move(handedOver)]() mutable {
    ++eventsInFlight_;
    runCallback(callback, payload, [this] {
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
