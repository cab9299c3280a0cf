// WebView2Loader.dll, loaded at run time from the folder that holds the
// executable: it finds the WebView2 runtime installed on the system. Loaded
// at run time, not linked, so that a missing loader is a start-up error the
// host reports rather than a program Windows refuses to start.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "result.h"

namespace tarnwick::win32 {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                            ICoreWebView2EnvironmentOptions* options,
                                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

inline constexpr const char* kWebView2LoaderName = "WebView2Loader.dll";

// CreateCoreWebView2EnvironmentWithOptions of the loader in `folder` (a
// Windows path). The library stays loaded for the life of the process.
Result<CreateEnvironmentFunction> loadWebView2Loader(const std::string& folder);

}  // namespace tarnwick::win32
