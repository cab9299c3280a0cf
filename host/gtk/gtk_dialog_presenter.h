// The "Dialog" module's boxes on GTK 3: a message dialog modal to the main
// window, shown on GTK's main thread while the box's own thread waits.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "services/dialog/dialog_presenter.h"
#include "task_runner.h"

namespace tarnwick::gtk {

class GtkDialogPresenter final : public services::dialog::DialogPresenter {
 public:
  // `owner` yields the main window, or null while there is none; it is asked
  // on the main thread each time a box opens, since the window is created
  // after the modules.
  GtkDialogPresenter(TaskRunner& mainThread, std::function<GtkWindow*()> owner)
      : mainThread_(mainThread), owner_(std::move(owner)) {}

  // Never call on the main thread: it would wait for itself.
  services::dialog::DialogOutcome show(const services::dialog::DialogRequest& request) override;

 private:
  TaskRunner& mainThread_;
  std::function<GtkWindow*()> owner_;
};

}  // namespace tarnwick::gtk
