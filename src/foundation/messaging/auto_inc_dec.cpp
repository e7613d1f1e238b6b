/*
 * Counts live holders in an integer the caller owns, adding one on construction and taking one off
 * on destruction. The integer must outlive each holder, and it is changed without a lock, so its
 * users must not overlap on different threads.
 */
#include "foundation/messaging/auto_inc_dec.h"

#include <exception>

#include "plat/messages.h"
#include "rtl/exception.h"

TAutoIncDecIntegerValue::TAutoIncDecIntegerValue(int32_t* counter, TAutoIncDecCallback callback)
    : TPostMessageUserData("TAutoIncDecIntegerValue"),
      counter_(counter),
      callback_(std::move(callback)) {
  // Raised before the increment; a failed constructor runs no destructor, so nothing is taken off.
  if (!counter_)
    throw Exception("(TAutoIncDecIntegerValue.Create) The integer value pointer is unassigned.");
  ++*counter_;
}

TAutoIncDecIntegerValue::~TAutoIncDecIntegerValue() {
  try {
    --*counter_;
    // Checked first, so the callback does not see a negative value.
    if (*counter_ < 0)
      throw Exception("(TAutoIncDecIntegerValue.Destroy) The integer value is now negative.");
    if (callback_) callback_(*counter_);
  } catch (...) {
    plat::HandleLoopException(std::current_exception());
  }
}

void newAutoIncDecIntegerValue(int32_t* counter, TAutoIncDecCallback callback,
                               IPtr<IAutoIncDecIntegerValue>& out) {
  out = IPtr<IAutoIncDecIntegerValue>(new TAutoIncDecIntegerValue(counter, std::move(callback)));
}
