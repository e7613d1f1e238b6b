#pragma once
// TMutexRepositoryComponent: the design-time component that owns the program's one main-thread
// mutex repository and offers it to the thread-safe request-step components. Create and free it
// on the GUI thread; intfMutexRepositoryForMainThread and the global reference may be read from
// any thread. At run time only one may exist; it is never shown.
#include <mutex>

#include "foundation/messaging/window_messages.h"
#include "requests/mutex_repository_interfaces.h"
#include "rtl/interfaces.h"
#include "vcl/controls.h"

class TMutexRepositoryComponent : public TCustomControl, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TMutexRepositoryComponent, TCustomControl)
  // At run time a second component raises "(TMutexRepositoryComponent.Create) The global mutex
  // repository component has already been assigned."; otherwise it makes the repository and
  // becomes the global component.
  explicit TMutexRepositoryComponent(TComponent* AOwner);
  ~TMutexRepositoryComponent() override;

  // nil after the shut-down notification.
  IPtr<IMutexRepositoryForMainThread> intfMutexRepositoryForMainThread();
  // Drops the repository reference.
  void notifyShutdown() override;

 private:
  IPtr<IMutexRepositoryForMainThread> repository_;
  std::mutex lock_;
};

// The program's one repository component, nullptr when none exists.
TMutexRepositoryComponent* getGlobalMutexRepositoryComponent();
// The global component's repository, nil without component or after its shut-down.
IPtr<IMutexRepositoryForMainThread> getGlobalMainThreadMutexRepository();
