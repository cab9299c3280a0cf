// The main window on GTK 3: a fixed-size, always-on-top window whose client
// area is one WebKitGTK web view showing the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/page_request_handler.h"
#include "bridge/router.h"
#include "gtk/desktop_colour_scheme.h"
#include "gtk/open_window.h"
#include "gtk/web_page_link.h"
#include "host_configuration.h"

namespace tarnwick::gtk {

// The page origin: everything under it is answered from the asset store.
inline constexpr const char* kPageScheme = "tarnwick";
inline constexpr const char* kPageOrigin = "tarnwick://localhost";

struct MainWindowParts {
  const WindowSettings& settings;
  std::span<const std::uint8_t> iconRgba;  // square, 8-bit RGBA
  int iconSize;
  std::string dataFolder;  // native path of the web view's data folder
  const char* injectedScript;
  const assets::PageRequestHandler& pages;
  bridge::Router& router;
  WebPageLink& link;
  OpenWindow& openWindow;  // told of the window and its view once they exist
  // Native paths of files and folders dropped on the window.
  std::function<void(const std::vector<std::string>&)> onFilesDropped;
  std::function<void()> onClosed;
};

class MainWindow {
 public:
  // Creates and shows the window and starts loading the page.
  static Result<std::unique_ptr<MainWindow>> create(MainWindowParts parts);
  ~MainWindow();

  GtkWindow* window() const { return window_; }

 private:
  explicit MainWindow(MainWindowParts parts) : parts_(std::move(parts)) {}
  Status build();
  void giveIcon();

  MainWindowParts parts_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<DesktopColourScheme> colourScheme_;
  int crashes_ = 0;
  bool iconGiven_ = false;
};

}  // namespace tarnwick::gtk
