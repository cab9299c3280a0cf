// Win32 only.
#include "win32/system_library.h"

namespace tarnwick::win32 {

void searchLibrariesInSystemFolderOnly() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

FARPROC systemLibraryFunction(const wchar_t* library, const char* name) {
  // The explicit flag confines this load to System32 even without the process-wide limit.
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The module is never freed: unloading it could leave the returned pointer dangling.
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace tarnwick::win32
