// The "Dialog" module's boxes on Windows: task dialogs, each on a thread of
// its own while the calling worker waits. Task dialogs exist only in version
// 6 of the common controls, which the executable's manifest selects
// (host/win32/tarnwick.manifest); without it no box can be shown.
// Win32 and portable C++ may live here.
#pragma once

#include <windows.h>

#include <functional>

#include "services/dialog/dialog_presenter.h"

namespace tarnwick::platform::win32 {

class TaskDialogPresenter final : public services::dialog::DialogPresenter {
 public:
  // `owner` yields the main window, or null while there is none (the box is
  // then shown without an owner). It is asked on the calling worker's thread
  // each time a box opens, since the window is created after the modules.
  // The owner's thread must keep running its message loop while a box is
  // open: the box disables the owner and talks to it.
  explicit TaskDialogPresenter(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  // Shows the box and blocks until the user has closed it. Never call it on
  // the owner's thread, which would stop serving the window meanwhile.
  services::dialog::DialogOutcome show(const services::dialog::DialogRequest& request) override;

 private:
  std::function<HWND()> owner_;
};

}  // namespace tarnwick::platform::win32
