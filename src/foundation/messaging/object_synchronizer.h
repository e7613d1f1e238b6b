#pragma once
// TObjectSynchronizer: lets a group of objects notify each other. Each synchronizer registers its
// owner in one process-wide list; sync calls every registered owner's syncNotification, the
// caller's own included, in registration order. GUI thread only (the list has no lock).
#include "rtl/interfaces.h"
#include "rtl/object.h"

class TObjectSynchronizer;

class INeedSyncNotifications : public virtual IInterface {
 public:
  RTL_INTERFACE(INeedSyncNotifications, "{7E257D64-EFBE-4CE8-83BD-BAECB6B943DC}")
  virtual void syncNotification(TObjectSynchronizer* sender) = 0;
};

class TObjectSynchronizer : public TObject {
 public:
  RTL_CLASS_NAME(TObjectSynchronizer, TObject)
  // The owner (a component, or an object its holders keep alive) must support
  // INeedSyncNotifications; it joins the registry.
  explicit TObjectSynchronizer(TObject* owner);
  // Takes the owner out of the registry (the registry goes with its last member).
  ~TObjectSynchronizer() override;
  TObjectSynchronizer(const TObjectSynchronizer&) = delete;
  TObjectSynchronizer& operator=(const TObjectSynchronizer&) = delete;

  TObject* owner() const { return owner_; }
  // Notifies every registered owner. A member that leaves during the walk is skipped.
  void sync();

 private:
  TObject* owner_;
};

namespace foundation_detail {
// The number of registered owners (0 also when the registry does not exist).
int objectSynchronizerMemberCount();
}  // namespace foundation_detail
