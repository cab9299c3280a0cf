// The stand-in loader's Chromium mode: an environment, a controller and a
// web view that carry the host's WebView2 calls to a headless Chromium run
// by the test's driver (tests/win32/chromium/driver.mjs) and raise
// Chromium's events at the host, in order, on the thread that created the
// environment.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <string>

namespace tarnwick::stand_in {

// CreateCoreWebView2EnvironmentWithOptions against the driver at `address`
// ("127.0.0.1:<port>"). When the driver cannot be reached it fails as the
// real loader does without a runtime, and the handler is never called.
HRESULT createChromiumEnvironment(const std::string& address,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace tarnwick::stand_in
