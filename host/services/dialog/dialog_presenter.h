// What shows a message box: the window layer implements it (a GTK message
// dialog here, a task dialog on Windows); tests use a fake.
#pragma once

#include "services/dialog/dialog_request.h"

namespace tarnwick::services::dialog {

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows the box modal to the main window and blocks the calling thread
  // (the box's own, see dialog_module.h) until the user has closed it. Any
  // thread but the window's own.
  virtual DialogOutcome show(const DialogRequest& request) = 0;
};

}  // namespace tarnwick::services::dialog
