// Win32 and portable C++ only.
#include "win32/webview2_loader.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace tarnwick::win32 {

Result<CreateEnvironmentFunction> loadWebView2Loader(const std::string& folder) {
  // LOAD_WITH_ALTERED_SEARCH_PATH is defined for absolute paths alone, so `folder` must be one; a
  // bare file name would not do here.
  const std::string path = folder + "\\" + kWebView2LoaderName;
  auto widePath = platform::win32::wideFromUtf8(path);
  if (!widePath) return fail("cannot load the WebView2 loader " + path + ": " + widePath.error());
  // The loader's own dependencies are looked for beside it first.
  HMODULE loader = LoadLibraryExW(widePath->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader) return fail("cannot load the WebView2 loader " + path + ": " + platform::win32::lastError().text);
  // GetProcAddress gives an untyped function pointer, and the step through `void*` avoids a
  // compiler warning about unlike function types. Nothing checks the signature, so
  // CreateEnvironmentFunction must match the export exactly.
  auto function = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!function)
    return fail("cannot find CreateCoreWebView2EnvironmentWithOptions in " + path + ": " +
                platform::win32::lastError().text);
  return function;
}

}  // namespace tarnwick::win32
