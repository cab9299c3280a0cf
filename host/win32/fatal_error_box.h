// A fatal error, shown to the user. tarnwick.exe is a windowed program: what
// it writes to standard error reaches nobody who started it from Explorer,
// so the error is also shown in a message box, which the process waits for.
// Win32 and portable C++ only.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick::win32 {

// The description of the start-up error for a system without the WebView2
// runtime; its box tells where Microsoft offers the runtime.
inline constexpr const char* kRuntimeMissing = "the Microsoft Edge WebView2 runtime is not installed";

// The text of the box for the error `description`.
std::wstring fatalErrorBoxText(const std::string& description);

// Shows the box and returns once the user has closed it. Owned by `owner`,
// whose title it takes, when there is one; else owner-less, titled
// "Tarnwick". On the thread that owns `owner`.
void showFatalErrorBox(HWND owner, const std::string& description);

}  // namespace tarnwick::win32
