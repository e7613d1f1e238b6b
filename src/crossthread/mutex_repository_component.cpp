/*
 * Lets one run-time component per process own the main-thread mutex repository, and gives callers
 * a counted reference to it through the atomic global pointer. Shut-down or destruction takes the
 * repository away, after which lookups return nil.
 */
#include "crossthread/mutex_repository_component.h"

#include <atomic>

#include "crossthread/mutex_repository_for_main_thread.h"
#include "rtl/exception.h"

namespace {
std::atomic<TMutexRepositoryComponent*> globalComponent{nullptr};
}  // namespace

TMutexRepositoryComponent::TMutexRepositoryComponent(TComponent* AOwner) : TCustomControl(AOwner) {
  // A design-time instance claims no global slot, and its repository stays nil.
  if (HasState(csDesigning)) return;
  TMutexRepositoryComponent* none = nullptr;
  if (!globalComponent.compare_exchange_strong(none, this))
    throw Exception(
        "(TMutexRepositoryComponent.Create) The global mutex repository component has already "
        "been assigned.");
  try {
    repository_ = new TMutexRepositoryForMainThread();
  } catch (...) {
    // The destructor does not run for a constructor that raises, so the slot is freed here.
    globalComponent = nullptr;
    throw;
  }
  SetVisible(false);
}

TMutexRepositoryComponent::~TMutexRepositoryComponent() {
  TMutexRepositoryComponent* self = this;
  // Clears the slot only if this instance holds it.
  globalComponent.compare_exchange_strong(self, nullptr);
  IPtr<IMutexRepositoryForMainThread> repository;  // released outside the lock
  // Declared after the local reference, so the lock is freed first and the repository reference
  // goes last.
  std::lock_guard<std::mutex> guard(lock_);
  repository = std::move(repository_);
}

IPtr<IMutexRepositoryForMainThread> TMutexRepositoryComponent::intfMutexRepositoryForMainThread() {
  std::lock_guard<std::mutex> guard(lock_);
  return repository_;
}

void TMutexRepositoryComponent::notifyShutdown() {
  IPtr<IMutexRepositoryForMainThread> repository;  // released outside the lock
  std::lock_guard<std::mutex> guard(lock_);
  repository = std::move(repository_);
}

TMutexRepositoryComponent* getGlobalMutexRepositoryComponent() { return globalComponent.load(); }

IPtr<IMutexRepositoryForMainThread> getGlobalMainThreadMutexRepository() {
  TMutexRepositoryComponent* component = getGlobalMutexRepositoryComponent();
  return component ? component->intfMutexRepositoryForMainThread() : nullptr;
}
