/*
 * Runs a blocking call within a scope object, so the wait also ends when the call throws.
 */
#include "plat/io_wait.h"

#include "plat/detail/activity.h"

namespace plat {

void WaitForInputIn(const int* fds, size_t count, const std::function<void()>& blockingCall) {
  detail::IoWaitScope waiting(fds, count);
  blockingCall();
}

}  // namespace plat
