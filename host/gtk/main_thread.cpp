// GTK side of the main-thread dispatcher. GLib only.
#include "gtk/main_thread.h"

#include <glib.h>

namespace tarnwick::gtk {

void MainThread::post(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tarnwick::gtk
