/*
 * Keeps one shared interface reference behind a mutex. Setting and forgetting swap it under the
 * lock, and the typed getters work on their own counted copy, so another thread clearing the
 * reference cannot free the manager while they query it.
 */
#include "requests/global_skype_rrm.h"

#include <mutex>

#include "rtl/exception.h"

namespace {
std::mutex& referenceLock() {
  // Built on first use, so callers running during static initialization find it ready.
  static std::mutex lock;
  return lock;
}
IPtr<IInterface>& reference() {
  static IPtr<IInterface> manager;
  return manager;
}
}  // namespace

void setGlobalSkypeRequestStepManager(const IPtr<IInterface>& manager) {
  // Declared before the guard and so destroyed after it: if this was the last reference, the
  // manager's destructor runs with the mutex free and may call back into these functions without
  // deadlock.
  IPtr<IInterface> previous;  // released outside the lock
  std::lock_guard<std::mutex> guard(referenceLock());
  previous = reference();
  reference() = manager;
}

void forgetGlobalSkypeRequestStepManager(const IPtr<IInterface>& manager) {
  IPtr<IInterface> previous;  // released outside the lock
  std::lock_guard<std::mutex> guard(referenceLock());
  // If B has already replaced A, forgetting A leaves B in place.
  if (!manager || reference().get() != manager.get()) return;
  previous = reference();
  reference() = nullptr;
}

IPtr<IInterface> getGlobalSkypeRequestStepManager() {
  std::lock_guard<std::mutex> guard(referenceLock());
  return reference();
}

IPtr<IManageRequestSteps> getGlobalSkypeRRM() {
  IPtr<IInterface> manager = getGlobalSkypeRequestStepManager();
  if (!manager)
    throw Exception(
        "(getGlobalSkypeRRM)  The global Skype request result manager interface object is "
        "unassigned.");
  IPtr<IManageRequestSteps> result;
  if (!Supports<IManageRequestSteps>(manager.get(), result))
    throw Exception(
        "(getGlobalSkypeRRM)  The global Skype request result manager interface object is not an "
        "IManageRequestSteps object.");
  return result;
}

IPtr<IManageRequestSteps> findGlobalSkypeRRM() {
  IPtr<IManageRequestSteps> result;
  Supports<IManageRequestSteps>(getGlobalSkypeRequestStepManager().get(), result);
  return result;
}
