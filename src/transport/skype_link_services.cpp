#include "transport/skype_link_services.h"

#include <mutex>

#include "rtl/exception.h"

namespace {
std::mutex& hooksLock() {
  static std::mutex m;
  return m;
}
IPtr<ISkypeCommManagerServices>& commManager() {
  static IPtr<ISkypeCommManagerServices> m;
  return m;
}
TSkypeConnectionCollectionFactory& collectionFactory() {
  static TSkypeConnectionCollectionFactory f;
  return f;
}
}  // namespace

void getGlobalSkypeCommManagerServices(IPtr<ISkypeCommManagerServices>& manager) {
  {
    std::lock_guard hold(hooksLock());
    manager = commManager();
  }
  if (!manager)
    throw Exception(
        "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
        "assigned.  Did you add a Skype frame to the application?");
}

void setGlobalSkypeCommManagerServices(const IPtr<ISkypeCommManagerServices>& manager) {
  IPtr<ISkypeCommManagerServices> previous;
  std::lock_guard hold(hooksLock());
  previous = commManager();  // released after the lock
  commManager() = manager;
}

void setSkypeConnectionCollectionFactory(TSkypeConnectionCollectionFactory factory) {
  std::lock_guard hold(hooksLock());
  collectionFactory() = std::move(factory);
}

std::unique_ptr<TSkypeConnectionCollection> newSkypeConnectionCollection() {
  TSkypeConnectionCollectionFactory factory;
  {
    std::lock_guard hold(hooksLock());
    factory = collectionFactory();
  }
  if (!factory)
    throw Exception(
        "(newSkypeConnectionCollection) No Skype connection collection maker has been registered.");
  return factory();
}
