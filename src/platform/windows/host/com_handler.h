#pragma once
// A WebView2 completion or event handler from a callable: the COM object the SDK expects
// (IUnknown with reference counting and the handler's one Invoke), without WRL, which
// MinGW-w64 lacks.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

namespace quorvel::platform::windows {

template <typename Interface, const IID& kInterfaceId, typename Function, typename... Args>
class ComHandler final : public Interface {
 public:
  explicit ComHandler(Function function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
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
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  Function function_;
  std::atomic<ULONG> references_{1};
};

// Owns one reference of a COM object.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  ComPtr& operator=(ComPtr other) {
    std::swap(object_, other.object_);
    return *this;
  }
  // Takes over a reference the caller holds.
  static ComPtr adopt(T* object) {
    ComPtr pointer;
    pointer.object_ = object;
    return pointer;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T** put() {
    reset();
    return &object_;
  }
  void reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace quorvel::platform::windows
