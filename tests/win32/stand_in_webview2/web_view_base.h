// What the stand-in's web views of both modes have alike: the settings
// object, and the host's handlers of each event that the stand-in raises.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include "com_object.h"
#include "event_slot.h"
#include "settings.h"
#include "strictness.h"

namespace tarnwick::stand_in {

// Carries the state that web views of either kind need: one Settings object, and for each event a
// slot with the host's handlers. The host fills and empties the slots through the add_ and remove_
// methods, and derived classes reach the same slots as protected members. The view holds one
// reference to the settings from its construction to its destruction, so a host that still holds
// its own reference can outlast the view with it.
class WebViewBase : public ComObject<ICoreWebView2> {
 public:
  explicit WebViewBase(Settings::Observer observer)
      : ComObject(IID_ICoreWebView2), settings_(new Settings(std::move(observer))) {}
  ~WebViewBase() override { settings_->Release(); }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    STAND_IN_UI_THREAD_ONLY();
    // This reference belongs to the caller, who must release it; the view keeps its own until its
    // destructor.
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
  }

// Writes the add_ and remove_ pair for one event: add_NavigationStarting, for instance, passes its
// handler and token to navigations_ and returns that slot's answer unchanged. A new event needs a
// line here and a slot below, and the handler types of the two must agree.
#define STAND_IN_EVENT(Event, Handler, slot)                                                                \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) override {         \
    return slot.add(handler, token);                                                                        \
  }                                                                                                         \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override { return slot.remove(token); }
  STAND_IN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, requested_)
  STAND_IN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, messages_)
  STAND_IN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigations_)
  STAND_IN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, newWindows_)
  STAND_IN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, contentLoading_)
  STAND_IN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, navigationsCompleted_)
  STAND_IN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, processFailed_)
#undef STAND_IN_EVENT

 protected:
  Settings* settings_;
  EventSlot<ICoreWebView2WebResourceRequestedEventHandler> requested_{"WebResourceRequested"};
  EventSlot<ICoreWebView2WebMessageReceivedEventHandler> messages_{"WebMessageReceived"};
  EventSlot<ICoreWebView2NavigationStartingEventHandler> navigations_{"NavigationStarting"};
  EventSlot<ICoreWebView2NewWindowRequestedEventHandler> newWindows_{"NewWindowRequested"};
  EventSlot<ICoreWebView2ContentLoadingEventHandler> contentLoading_{"ContentLoading"};
  EventSlot<ICoreWebView2NavigationCompletedEventHandler> navigationsCompleted_{"NavigationCompleted"};
  EventSlot<ICoreWebView2ProcessFailedEventHandler> processFailed_{"ProcessFailed"};
};

}  // namespace tarnwick::stand_in
