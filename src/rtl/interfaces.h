#pragma once
// Reference-counted interfaces. An interface is an abstract class deriving virtually from
// IInterface with its GUID as the constant IID. Objects implement interfaces by deriving from
// TInterfacedObject and the interface classes; the count is atomic and the object is freed on
// the last release, on whichever thread. IPtr<T> adds and releases references.
#include <atomic>
#include <cstdint>
#include <utility>

#include "rtl/guid.h"

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
inline constexpr HRESULT E_POINTER = int32_t(0x80004003u);
inline constexpr HRESULT E_FAIL = int32_t(0x80004005u);

class IInterface {
 public:
  static constexpr TGUID IID = TGUID::Literal("{00000000-0000-0000-C000-000000000046}");
  // On success stores a pointer to the requested interface (with one added reference).
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  virtual ~IInterface() = default;
};

namespace rtl_detail {
using InterfaceCaster = void* (*)(IInterface*);
void registerInterface(const TGUID& iid, InterfaceCaster caster);
InterfaceCaster findInterface(const TGUID& iid);
template <class T>
struct InterfaceRegistration {
  InterfaceRegistration() {
    registerInterface(T::IID, [](IInterface* p) -> void* { return dynamic_cast<T*>(p); });
  }
};
}  // namespace rtl_detail

// Binds an interface class to its GUID and registers it, so QueryInterface by GUID value finds it
// wherever the class is defined:
//   class IFoo : public virtual IInterface { public: RTL_INTERFACE(IFoo, "{...}") ... };
#define RTL_INTERFACE(Name, text)                    \
  static constexpr TGUID IID = TGUID::Literal(text); \
  static inline const ::rtl_detail::InterfaceRegistration<Name> rtlInterfaceRegistration_{};

class TInterfacedObject : public virtual IInterface {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t _Release() override {
    int32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  int32_t RefCount() const { return refCount_.load(std::memory_order_acquire); }

 protected:
  ~TInterfacedObject() override = default;

 private:
  std::atomic<int32_t> refCount_{0};
};

// Holds one reference to an interface.
template <class T>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  IPtr(T* p) : p_(p) {
    if (p_) p_->_AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.p_) {}
  IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.get())) {}
  ~IPtr() { reset(); }
  IPtr& operator=(IPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Takes over a reference that the caller already holds (no AddRef).
  static IPtr adopt(T* p) {
    IPtr r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->_Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Asks an object for an interface by its GUID.
template <class T>
bool Supports(IInterface* obj, IPtr<T>& out) {
  // `out` may hold the last reference to obj: release it only after the query.
  void* p = nullptr;
  if (!obj || obj->QueryInterface(T::IID, &p) != S_OK || !p) {
    out.reset();
    return false;
  }
  out = IPtr<T>::adopt(static_cast<T*>(p));
  return true;
}
template <class T, class U>
bool Supports(const IPtr<U>& obj, IPtr<T>& out) {
  return Supports<T>(obj.get(), out);
}
template <class T>
bool Supports(IInterface* obj) {
  IPtr<T> tmp;
  return Supports<T>(obj, tmp);
}
