// A second file that includes WebView2.h, whose interface identifiers are
// defined in the header itself: the linker must fold them into one.
#include <windows.h>

#include <WebView2.h>

namespace tarnwick::win32 {

const IID* environmentIidOfSecondUnit() { return &IID_ICoreWebView2Environment; }

}  // namespace tarnwick::win32
