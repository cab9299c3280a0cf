// GTK side of the window layer. GTK and the GTK window files only.
#include "gtk/gtk_window_layer.h"

namespace tarnwick {
extern const int kWindowIconSize;
extern const std::uint8_t kWindowIconRgba[];
}  // namespace tarnwick

namespace tarnwick::gtk {

// A display that cannot be opened comes back as an error for the caller, where plain gtk_init
// would end the process.
Result<std::unique_ptr<startup::WindowLayer>> GtkWindowLayer::start() {
  // GTK gets no arguments: the host interprets none.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  return std::unique_ptr<startup::WindowLayer>(new GtkWindowLayer());
}

Status GtkWindowLayer::openMainWindow(startup::MainWindowRequest request) {
  // The icon has four bytes a pixel, so a size of 256 gives 262,144 bytes. The cast comes first so
  // that the whole product is computed as size_t.
  auto window = MainWindow::create({
      .settings = request.settings,
      .iconRgba = {kWindowIconRgba, static_cast<std::size_t>(kWindowIconSize) * kWindowIconSize * 4},
      .iconSize = kWindowIconSize,
      .dataFolder = std::move(request.dataFolder),
      .injectedScript = request.injectedScript,
      .pages = request.pages,
      .router = request.router,
      .link = link_,
      .openWindow = openWindow_,
      .onFilesDropped =
          [dropped = std::move(request.onFilesDropped)](const std::vector<std::string>& paths) {
            dropped({paths.begin(), paths.end()});
          },
      .onClosed = [] { gtk_main_quit(); },
  });
  if (!window) return fail(window.error());
  window_ = std::move(*window);
  return Done{};
}

// Blocks until the window's onClosed handler calls gtk_main_quit, so openMainWindow has to succeed
// first: without a window, that handler would never end the loop.
void GtkWindowLayer::runUntilClosed() { gtk_main(); }

}  // namespace tarnwick::gtk
