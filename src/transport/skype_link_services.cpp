/*
 * Holds one process-wide shared pointer to the Skype link's services behind a mutex. Readers copy
 * the pointer under the lock and call the services after releasing it, so a slow call holds up
 * nobody, and a replacement by setSkypeLinkServices cannot destroy the services in mid-call.
 */
#include "transport/skype_link_services.h"

#include <mutex>
#include <utility>

#include "rtl/exception.h"

namespace {
std::mutex& servicesLock() {
  static std::mutex m;
  return m;
}
std::shared_ptr<ISkypeLinkServices>& handedDown() {
  static std::shared_ptr<ISkypeLinkServices> s;
  return s;
}
std::shared_ptr<ISkypeLinkServices> current() {
  std::lock_guard hold(servicesLock());
  return handedDown();
}
}  // namespace

void setSkypeLinkServices(std::shared_ptr<ISkypeLinkServices> services) {
  // Locals are destroyed in reverse order, so it must be declared before hold; otherwise the old
  // services' destructor could run with the mutex held.
  std::shared_ptr<ISkypeLinkServices> previous;  // let go of after the lock
  std::lock_guard hold(servicesLock());
  previous = std::move(handedDown());
  handedDown() = std::move(services);
}

void getGlobalSkypeCommManagerServices(IPtr<ISkypeCommManagerServices>& manager) {
  // Clears the caller's old pointer first, so the check below catches both missing services and
  // services that return nil.
  manager.reset();
  if (std::shared_ptr<ISkypeLinkServices> services = current())
    manager = services->getCommManagerServices();
  if (!manager)
    throw Exception(
        "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
        "assigned.  Did you add a Skype frame to the application?");
}

std::unique_ptr<TSkypeConnectionCollection> newSkypeConnectionCollection() {
  std::shared_ptr<ISkypeLinkServices> services = current();
  if (!services)
    throw Exception(
        "(newSkypeConnectionCollection) No Skype connection collection maker has been registered.");
  return services->newConnectionCollection();
}
