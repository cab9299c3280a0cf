// The system's part of a failure text, as the file services word it on the
// platform the tests run on.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/system_error.h"
#endif

namespace tarnwick::testing {

// Win32 error codes that the file services answer, by name, on every
// platform.
namespace windows_error {
inline constexpr unsigned long kFileNotFound = 2;
inline constexpr unsigned long kPathNotFound = 3;
inline constexpr unsigned long kAccessDenied = 5;
inline constexpr unsigned long kInvalidName = 123;
inline constexpr unsigned long kDirNotEmpty = 145;
inline constexpr unsigned long kAlreadyExists = 183;
inline constexpr unsigned long kDirectory = 267;  // "The directory name is invalid": not a folder
}  // namespace windows_error

// `posix` as written on POSIX systems ("Permission denied (os error 13)");
// on Windows the system's message for `windowsCode` followed by
// " (os error N)", in the words of the Windows the tests run on.
inline std::string systemText([[maybe_unused]] std::string_view posix, [[maybe_unused]] unsigned long windowsCode) {
#ifdef _WIN32
  return platform::win32::systemText(windowsCode);
#else
  return std::string(posix);
#endif
}

// Whether the tests run under Wine, whose answers differ from Windows' in a
// few places (ntdll exports wine_get_version there).
inline bool runsUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace tarnwick::testing
