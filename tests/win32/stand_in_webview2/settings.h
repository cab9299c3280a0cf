// The web view's settings object, as the runtime's: every setting at the
// runtime's default until the host puts it, each put told to an observer
// (the record, or the driver, which applies it to Chromium).
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <map>
#include <string>

#include "com_object.h"

namespace tarnwick::stand_in {

class Settings final : public ComObject<ICoreWebView2Settings6> {
 public:
  using Observer = std::function<void(const std::string& name, bool value)>;
  explicit Settings(Observer observer);

  // The setting's value now. Environment's thread.
  bool value(const std::string& name) const { return values_.at(name); }

#define STAND_IN_BOOLEAN_SETTING(Name)                                           \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return get(#Name, value); } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return put(#Name, value); }
  STAND_IN_BOOLEAN_SETTING(IsScriptEnabled)
  STAND_IN_BOOLEAN_SETTING(IsWebMessageEnabled)
  STAND_IN_BOOLEAN_SETTING(AreDefaultScriptDialogsEnabled)
  STAND_IN_BOOLEAN_SETTING(IsStatusBarEnabled)
  STAND_IN_BOOLEAN_SETTING(AreDevToolsEnabled)
  STAND_IN_BOOLEAN_SETTING(AreDefaultContextMenusEnabled)
  STAND_IN_BOOLEAN_SETTING(AreHostObjectsAllowed)
  STAND_IN_BOOLEAN_SETTING(IsZoomControlEnabled)
  STAND_IN_BOOLEAN_SETTING(IsBuiltInErrorPageEnabled)
  STAND_IN_BOOLEAN_SETTING(AreBrowserAcceleratorKeysEnabled)
  STAND_IN_BOOLEAN_SETTING(IsPasswordAutosaveEnabled)
  STAND_IN_BOOLEAN_SETTING(IsGeneralAutofillEnabled)
  STAND_IN_BOOLEAN_SETTING(IsPinchZoomEnabled)
  STAND_IN_BOOLEAN_SETTING(IsSwipeNavigationEnabled)
#undef STAND_IN_BOOLEAN_SETTING

 private:
  HRESULT get(const char* name, BOOL* value) const;
  HRESULT put(const char* name, BOOL value);

  Observer observer_;
  std::map<std::string, bool> values_;
};

}  // namespace tarnwick::stand_in
