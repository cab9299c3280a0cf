// The window layer on GTK 3 + WebKitGTK: the main window, its web view, the
// main-thread dispatcher and GTK's event loop.
//
// Lifetime: the layer and all it holds end with the process (runHost ends it
// by _Exit). The window ends before that, when the user closes it, on the
// main thread: OpenWindow hears of it, and the link and the boxes ask it.
// Tasks still queued for the main thread when the loop ends never run.
#pragma once

#include <memory>

#include "gtk/gtk_dialog_presenter.h"
#include "gtk/main_thread.h"
#include "gtk/main_window.h"
#include "gtk/open_window.h"
#include "gtk/web_page_link.h"
#include "startup/host_startup.h"

namespace tarnwick::gtk {

class GtkWindowLayer final : public startup::WindowLayer {
 public:
  // Opens the display; without one there is no window system.
  static Result<std::unique_ptr<startup::WindowLayer>> start();

  std::string pageOrigin() const override { return kPageOrigin; }
  bridge::PageLink& page() override { return link_; }
  services::dialog::DialogPresenter& dialogs() override { return dialogs_; }
  Status openMainWindow(startup::MainWindowRequest request) override;
  void runUntilClosed() override;

 private:
  GtkWindowLayer() = default;

  MainThread mainThread_;
  // The one answer to whether the main window is gone, which the link and
  // the boxes ask.
  OpenWindow openWindow_;
  WebPageLink link_{mainThread_, openWindow_};
  GtkDialogPresenter dialogs_{mainThread_, openWindow_};
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tarnwick::gtk
