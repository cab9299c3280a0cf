// The shell's "open" verb for an address, the Windows form of
// platform/default_handler.h. The ShellExecuteW call is a parameter, so that
// tests see the call without starting a program. Win32 and portable C++ may
// live here.
#pragma once

#include <windows.h>

#include <string>

#include "result.h"

namespace tarnwick::platform::win32 {

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                                LPCWSTR folder, INT show);

// Hands `address` to the handler that the shell associates with it, through
// `shellExecute` with the "open" verb, no owner window, no parameters and no
// working folder. A refusal is answered with the system's text for it.
Status shellOpen(const std::string& address, ShellExecuteFunction shellExecute);

}  // namespace tarnwick::platform::win32
