#pragma once
// A scoped counter: creating the holder adds 1 to a counter owned elsewhere; the last release
// takes 1 off and reports the new value to the callback.
#include <cstdint>
#include <functional>

#include "foundation/messaging/posted_objects.h"

using TAutoIncDecCallback = std::function<void(int32_t newValue)>;

class IAutoIncDecIntegerValue : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IAutoIncDecIntegerValue, "{EFDD57DA-9562-44D4-84D6-9403BC0F6644}")
  virtual int32_t getValue() = 0;
};

class TAutoIncDecIntegerValue : public TPostMessageUserData,
                                public virtual IAutoIncDecIntegerValue {
 public:
  RTL_CLASS_NAME(TAutoIncDecIntegerValue, TPostMessageUserData)
  TAutoIncDecIntegerValue(int32_t* counter, TAutoIncDecCallback callback);
  int32_t getValue() override { return *counter_; }

 protected:
  // A negative counter, or a callback that raises, cannot leave a destructor: the exception goes
  // to plat's loop exception handler.
  ~TAutoIncDecIntegerValue() override;

 private:
  int32_t* counter_;  // not owned
  TAutoIncDecCallback callback_;
};

void newAutoIncDecIntegerValue(int32_t* counter, TAutoIncDecCallback callback,
                               IPtr<IAutoIncDecIntegerValue>& out);
