// Files dropped on the page. WebView2's own window covers the main window's
// client area, so the drop reaches the web view, not the main window: the
// bridge script cancels it (the page never navigates to a file) and posts
// the files as ICoreWebView2File objects with the message "files dropped"
// (page/bridge/drop.js). The host reads their paths here. Win32, WebView2
// and portable C++ only.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "result.h"

namespace tarnwick::win32 {

using FilesDropped = std::function<void(const std::vector<std::filesystem::path>&)>;

// Whether the message carries objects beside its text: such a message is a
// drop, never a host call.
bool carriesObjects(ICoreWebView2WebMessageReceivedEventArgs* args);

// The paths of the files that the message carries, in their order.
std::vector<std::filesystem::path> droppedPaths(ICoreWebView2WebMessageReceivedEventArgs* args);

// Hands the paths of every drop message from a document of the page origin
// to `onDropped`, on the main thread, from now on. Drops posted by any other
// document are ignored.
Status takeDroppedFiles(ICoreWebView2* view, FilesDropped onDropped);

}  // namespace tarnwick::win32
