// The host's entry on Windows: the portable start-up around the Win32 window
// layer. A program of the graphical subsystem; it interprets no arguments.
#include <windows.h>

#include "startup/linked_page.h"
#include "win32/fatal_error_box.h"
#include "win32/system_library.h"
#include "win32/win32_window_layer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tarnwick::win32::searchLibrariesInSystemFolderOnly();
  // Nobody sees a windowed program's standard error: a fatal error is shown
  // in a box too. The main window is gone by the time start-up fails.
  tarnwick::startup::runHost(tarnwick::startup::linkedPage(), tarnwick::win32::Win32WindowLayer::start,
                             [](const std::string& description) { tarnwick::win32::showFatalErrorBox(nullptr, description); });
}
