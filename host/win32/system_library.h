// System libraries that are not among Windows' KnownDLLs. The loader looks
// for a DLL that the executable imports in the executable's folder first, so
// a dwmapi.dll left beside tarnwick.exe in a Downloads folder would run with
// the user's rights before main. Such libraries are therefore not imported:
// their functions are taken at run time from System32 alone. Win32 only.
#pragma once

#include <windows.h>

namespace tarnwick::win32 {

// Limits every later search for a DLL by name to System32 (the executable's
// folder and the current folder no longer count). First thing in the process.
void searchLibrariesInSystemFolderOnly();

// The function `name` of the system library `library` (a file name such as
// L"dwmapi.dll") loaded from System32, or null when either is missing. The
// library stays loaded for the life of the process.
FARPROC systemLibraryFunction(const wchar_t* library, const char* name);

template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(systemLibraryFunction(library, name)));
}

}  // namespace tarnwick::win32
