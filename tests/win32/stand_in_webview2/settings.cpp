// Win32, WebView2 and portable C++ only.
#include "settings.h"

namespace tarnwick::stand_in {

// Each key must match the name its STAND_IN_BOOLEAN_SETTING line passes, as reads use at(), which
// throws for a missing key. These defaults are not told to the observer.
Settings::Settings(Observer observer)
    : ComObject({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                 &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6}),
      observer_(std::move(observer)),
      // The runtime's defaults: everything a browser offers is on, but
      // saving passwords.
      values_{{"IsScriptEnabled", true},
              {"IsWebMessageEnabled", true},
              {"AreDefaultScriptDialogsEnabled", true},
              {"IsStatusBarEnabled", true},
              {"AreDevToolsEnabled", true},
              {"AreDefaultContextMenusEnabled", true},
              {"AreHostObjectsAllowed", true},
              {"IsZoomControlEnabled", true},
              {"IsBuiltInErrorPageEnabled", true},
              {"AreBrowserAcceleratorKeysEnabled", true},
              {"IsPasswordAutosaveEnabled", false},
              {"IsGeneralAutofillEnabled", true},
              {"IsPinchZoomEnabled", true},
              {"IsSwipeNavigationEnabled", true}} {}

HRESULT Settings::get(const char* name, BOOL* value) const {
  // The thread is checked first, so a null pointer on the wrong thread yields RPC_E_WRONG_THREAD,
  // not E_POINTER.
  if (!onUiThread(name)) return RPC_E_WRONG_THREAD;
  if (!value) return E_POINTER;
  *value = values_.at(name);
  return S_OK;
}

HRESULT Settings::put(const char* name, BOOL value) {
  if (!onUiThread(name)) return RPC_E_WRONG_THREAD;
  // Any nonzero BOOL counts as true: a put of 5 is stored as true and read back as 1.
  values_[name] = value != FALSE;
  // Called after the store, so value() already gives the new setting, and even when the put
  // changes nothing.
  if (observer_) observer_(name, value != FALSE);
  return S_OK;
}

}  // namespace tarnwick::stand_in
