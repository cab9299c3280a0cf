// The host's entry on Windows: the portable start-up around the Win32 window
// layer. A program of the graphical subsystem; it interprets no arguments.
#include <windows.h>

#include "startup/linked_page.h"
#include "win32/win32_window_layer.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tarnwick::startup::runHost(tarnwick::startup::linkedPage(), tarnwick::win32::Win32WindowLayer::start);
}
