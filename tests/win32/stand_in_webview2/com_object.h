// IUnknown for one WebView2 interface of the stand-in loader (and the
// versions before it that it extends), on top of that interface's E_NOTIMPL
// methods: reference counted, and deleted with its last reference on
// whichever thread releases it.
#pragma once

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <vector>

#include "not_implemented.h"

namespace tarnwick::stand_in {

template <class Interface>
class ComObject : public NotImplemented<Interface> {
 public:
  explicit ComObject(const IID& iid) : iids_{&iid} {}
  ComObject(std::initializer_list<const IID*> iids) : iids_(iids) {}
  virtual ~ComObject() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    bool known = IsEqualIID(iid, IID_IUnknown);
    for (const IID* own : iids_) known = known || IsEqualIID(iid, *own);
    if (known) {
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
  std::vector<const IID*> iids_;
  std::atomic<ULONG> references_ = 1;
};

}  // namespace tarnwick::stand_in
