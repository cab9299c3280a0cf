// WebView2's completion and event handlers are COM objects with one Invoke
// method. makeHandler turns a callable into such an object, its parameters
// taken from the interface's Invoke. Win32 and portable C++ only.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace tarnwick::win32 {

template <class Interface, class Invoke = decltype(&Interface::Invoke)>
class ComHandler;

template <class Interface, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  ComHandler(const IID& iid, std::function<HRESULT(Args...)> function) : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~ComHandler() = default;

  const IID& iid_;
  std::function<HRESULT(Args...)> function_;
  std::atomic<ULONG> references_ = 1;
};

// A new handler holding one reference, which the caller gives up with
// Release once it has handed the handler over (the receiver adds its own).
template <class Interface, class Function>
Interface* makeHandler(const IID& iid, Function&& function) {
  return new ComHandler<Interface>(iid, std::forward<Function>(function));
}

// An owning pointer to a COM object: released when it goes away.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(Interface* adopted) : pointer_(adopted) {}
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr& operator=(ComPtr other) {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }
  // Takes a further reference to a pointer that someone else owns.
  static ComPtr share(Interface* pointer) {
    if (pointer) pointer->AddRef();
    return ComPtr(pointer);
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For out-parameters: releases what is held first.
  Interface** put() {
    *this = ComPtr();
    return &pointer_;
  }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace tarnwick::win32
