// Win32 and portable C++ only.
#include "win32/fatal_error_box.h"

#include "platform/win32/wide_text.h"

namespace tarnwick::win32 {

std::wstring fatalErrorBoxText(const std::string& description) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
  // description with details after kRuntimeMissing gets this text too.
  if (description.rfind(kRuntimeMissing, 0) == 0)
    return L"Tarnwick needs the Microsoft Edge WebView2 runtime, which is not installed on this computer.\n\n"
           L"Microsoft offers it at https://developer.microsoft.com/microsoft-edge/webview2/";
  auto wide = platform::win32::wideFromUtf8(description);
  return L"An error occurred while running Tarnwick:\n\n" + (wide ? *wide : std::wstring(L"(no description)"));
}

void showFatalErrorBox(HWND owner, const std::string& description) {
  std::wstring title = L"Tarnwick";
  // A window already destroyed counts as no owner, and the box keeps the default title.
  if (owner && IsWindow(owner)) {
    wchar_t text[256] = {};
    // The buffer holds 255 characters and the terminator, so a longer title is cut.
    if (GetWindowTextW(owner, text, 256) > 0) title = text;
  } else {
    owner = nullptr;
  }
  MessageBoxW(owner, fatalErrorBoxText(description).c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace tarnwick::win32
