#include "transport/skype_link_services.h"

#include <mutex>

#include "rtl/exception.h"

namespace {
std::mutex& hooksLock() {
  static std::mutex m;
  return m;
}
IPtr<ISkypeCommManager>& commManager() {
  static IPtr<ISkypeCommManager> m;
  return m;
}
TSkypeConnectionCollectionFactory& collectionFactory() {
  static TSkypeConnectionCollectionFactory f;
  return f;
}
}  // namespace

void getGlobalSkypeCommManager(IPtr<ISkypeCommManager>& manager) {
  {
    std::lock_guard hold(hooksLock());
    manager = commManager();
  }
  if (!manager)
    throw Exception(
        "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
        "assigned.  Did you add a Skype frame to the application?");
}

void setGlobalSkypeCommManager(const IPtr<ISkypeCommManager>& manager) {
  IPtr<ISkypeCommManager> previous;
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
