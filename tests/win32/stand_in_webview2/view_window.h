// The stand-in web view's own window in the Chromium mode, as the runtime
// has one: a focusable child of the host's window over the view's bounds,
// painted in the view's background colour. What the keyboard and the mouse
// do there goes to the page in Chromium, but what the browser would take for
// itself while the host's settings allow it (its zoom, reload, print, find,
// back and dev-tools keys, the zoom of Ctrl and the wheel), which is told to
// the driver as the browser's own doing. Alt+F4 closes the host's window.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include "driver_link.h"
#include "settings.h"

namespace tarnwick::stand_in {

class ViewWindow {
 public:
  // A hidden child of `parent`, on the environment's thread; null when it
  // cannot be made. It ends with its parent.
  static ViewWindow* create(HWND parent, DriverLink& link, const Settings& settings);

  void setBounds(const RECT& bounds);
  void setVisible(bool visible);
  void setBackground(COREWEBVIEW2_COLOR colour);
  // The keyboard focus to the page, as MoveFocus gives it.
  void focus();
  void close();

 private:
  ViewWindow(DriverLink& link, const Settings& settings) : link_(link), settings_(settings) {}
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The browser's action for a key pressed, when the settings leave it the
  // browser's; null when the key is the page's.
  const char* browserKey(UINT key) const;
  void sendKey(const char* type, UINT key, LPARAM flags, bool systemKey);
  void sendCharacter(WPARAM character);
  void sendMouse(const char* type, LPARAM at, const char* button, WPARAM state, int wheel = 0);

  HWND window_ = nullptr;
  DriverLink& link_;           // lives until the process exits
  const Settings& settings_;   // the web view's, which lives until the process exits
  HBRUSH background_ = nullptr;
};

}  // namespace tarnwick::stand_in
