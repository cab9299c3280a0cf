// Whether the main window is still there: the one answer to "is the window
// gone?" that the dialog presenter and the page link ask each time they need
// the window or its web view, instead of keeping pointers of their own that
// would outlive it. Owned by the window layer; main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tarnwick::gtk {

class OpenWindow {
 public:
  OpenWindow() = default;
  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;

  // The window and its view are open from now until the window is
  // destroyed, which this object hears of itself.
  void watch(GtkWindow* window, WebKitWebView* view);

  // Null once the window has been destroyed (or before it exists).
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace tarnwick::gtk
