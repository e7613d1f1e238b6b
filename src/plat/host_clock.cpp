/*
 * Asks plat::clock() anew on each call and keeps no state.
 */
#include "plat/host_clock.h"

#include "plat/clock.h"

extern "C" __attribute__((visibility("default"))) int64_t HubPlat_HostTicks(void) {
  return int64_t(plat::clock().ticks());
}
