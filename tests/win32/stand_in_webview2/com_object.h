// IUnknown for one WebView2 interface of the stand-in loader's Chromium
// mode, on top of that interface's E_NOTIMPL methods: reference counted, and
// deleted with its last reference on whichever thread releases it.
#pragma once

#include <windows.h>

#include <atomic>

#include "not_implemented.h"

namespace tarnwick::stand_in {

template <class Interface>
class ComObject : public NotImplemented<Interface> {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (!left) delete this;
    return left;
  }

 private:
  const IID& iid_;
  std::atomic<ULONG> references_ = 1;
};

}  // namespace tarnwick::stand_in
