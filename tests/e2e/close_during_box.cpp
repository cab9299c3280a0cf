// A message box asked for in the very turn of GTK's main loop that closes
// the main window: the window manager's close (a delete event) is queued,
// and a box is asked for behind it, as a page's call would ask from its own
// thread. The close is taken first and destroys the window; the box must
// then find the window gone and not be shown at all, rather than be given
// the destroyed window as its owner. Says how the box ended, and exits 0
// when it was not shown and nothing else went wrong (run it with
// G_DEBUG=fatal-criticals: a GTK assertion ends it at once).
#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "gtk/gtk_dialog_presenter.h"
#include "gtk/main_thread.h"
#include "gtk/open_window.h"

namespace {

using tarnwick::services::dialog::DialogButton;
using tarnwick::services::dialog::DialogOutcome;
using tarnwick::services::dialog::DialogRequest;

// Posts to the main thread, and says when it has.
class WatchedRunner final : public tarnwick::TaskRunner {
 public:
  explicit WatchedRunner(tarnwick::TaskRunner& target) : target_(target) {}
  void post(std::function<void()> task) override {
    target_.post(std::move(task));
    std::lock_guard lock(mutex_);
    posted_ = true;
    postedChanged_.notify_all();
  }
  void awaitPosted() {
    std::unique_lock lock(mutex_);
    postedChanged_.wait(lock, [this] { return posted_; });
  }

 private:
  tarnwick::TaskRunner& target_;
  std::mutex mutex_;
  std::condition_variable postedChanged_;
  bool posted_ = false;
};

struct Scene {
  GtkWindow* window;
  tarnwick::gtk::GtkDialogPresenter& boxes;
  WatchedRunner& runner;
  std::thread asker;
  std::optional<DialogOutcome> outcome;
};

const char* nameOf(DialogOutcome::Ending ending) {
  switch (ending) {
    case DialogOutcome::Ending::pressed: return "pressed";
    case DialogOutcome::Ending::dismissed: return "dismissed";
    case DialogOutcome::Ending::notShown: break;
  }
  return "not shown";
}

}  // namespace

int main() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  tarnwick::gtk::MainThread mainThread;
  WatchedRunner runner(mainThread);
  tarnwick::gtk::OpenWindow open;
  tarnwick::gtk::GtkDialogPresenter boxes(runner, open);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Closing");
  open.watch(window, nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(GTK_WIDGET(window));

  Scene scene{window, boxes, runner, {}, {}};
  // One task of the main loop queues the close and then the box, so that the
  // next turn takes both: the close first (GDK's events come before tasks
  // posted later at the same priority), then the box.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto& scene = *static_cast<Scene*>(data);
        GdkEvent* close = gdk_event_new(GDK_DELETE);
        close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(scene.window))));
        close->any.send_event = TRUE;
        gdk_event_put(close);
        gdk_event_free(close);
        scene.asker = std::thread([&scene] {
          DialogRequest request;
          request.title = "Late box";
          request.message = "Asked for as the window closes";
          request.buttons = {DialogButton::custom("Yes"), DialogButton::custom("No")};
          scene.outcome = scene.boxes.show(request);
        });
        scene.runner.awaitPosted();
        return G_SOURCE_REMOVE;
      },
      &scene);
  gtk_main();
  // Whatever the last turn left queued runs too, as it would in a host that
  // went on: a box asked for after the close is no more shown than one asked
  // for in the same turn.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  scene.asker.join();

  const DialogOutcome::Ending ending = scene.outcome ? scene.outcome->ending : DialogOutcome::Ending::notShown;
  std::printf("box %s\n", nameOf(ending));
  return ending == DialogOutcome::Ending::notShown ? 0 : 1;
}
