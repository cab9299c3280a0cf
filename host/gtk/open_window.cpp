// GTK side of the window's end. GTK and WebKit only.
#include "gtk/open_window.h"

namespace tarnwick::gtk {

void OpenWindow::watch(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  // "destroy" comes first in a window's end, before it lets go of its view;
  // anything asked later in the same turn of the main loop hears it is gone.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* open = static_cast<OpenWindow*>(self);
                     open->window_ = nullptr;
                     open->view_ = nullptr;
                   }),
                   this);
}

}  // namespace tarnwick::gtk
