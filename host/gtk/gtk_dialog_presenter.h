// The "Dialog" module's boxes on GTK 3: a message dialog modal to the main
// window, shown on GTK's main thread while the box's own thread waits.
#pragma once

#include <gtk/gtk.h>

#include "gtk/open_window.h"
#include "services/dialog/dialog_presenter.h"
#include "threads/task_runner.h"

namespace tarnwick::gtk {

class GtkDialogPresenter final : public services::dialog::DialogPresenter {
 public:
  // `owner` is asked for the main window on the main thread as each box
  // opens: the window is created after the modules, and may have been
  // destroyed in the very turn of the main loop that opens the box (no box
  // is shown then).
  GtkDialogPresenter(TaskRunner& mainThread, const OpenWindow& owner) : mainThread_(mainThread), owner_(owner) {}

  // Never call on the main thread: it would wait for itself.
  services::dialog::DialogOutcome show(const services::dialog::DialogRequest& request) override;

 private:
  TaskRunner& mainThread_;
  const OpenWindow& owner_;
};

}  // namespace tarnwick::gtk
