/*
 * Keeps one mutex-guarded map from interface GUID to cast function, which QueryInterface uses to
 * turn an object into the requested interface pointer, adding one reference on success.
 */
#include "rtl/interfaces.h"

#include <map>
#include <mutex>

namespace rtl_detail {
namespace {
// Function-local statics are built on first use, so registrations run by static initializers find
// them ready.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<TGUID, InterfaceCaster>& registry() {
  static std::map<TGUID, InterfaceCaster> r;
  return r;
}
}  // namespace

void registerInterface(const TGUID& iid, InterfaceCaster caster) {
  std::lock_guard lk(registryMutex());
  registry()[iid] = caster;
}

InterfaceCaster findInterface(const TGUID& iid) {
  std::lock_guard lk(registryMutex());
  auto it = registry().find(iid);
  return it == registry().end() ? nullptr : it->second;
}
}  // namespace rtl_detail

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  IInterface* self = this;
  void* p = nullptr;
  if (iid == IInterface::IID) {
    p = self;
  } else if (auto caster = rtl_detail::findInterface(iid)) {
    p = caster(self);
  }
  if (!p) return E_NOINTERFACE;
  _AddRef();
  *obj = p;
  return S_OK;
}
