// The window layer on GTK 3 + WebKitGTK: the main window, its web view, the
// main-thread dispatcher and GTK's event loop.
#pragma once

#include <memory>

#include "gtk/gtk_dialog_presenter.h"
#include "gtk/main_thread.h"
#include "gtk/main_window.h"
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
  WebPageLink link_{mainThread_};
  GtkWindow* dialogOwner_ = nullptr;  // the main window, once it exists; read on the main thread only
  GtkDialogPresenter dialogs_{mainThread_, [this] { return dialogOwner_; }};
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tarnwick::gtk
