#pragma once
// The program's clock as seen by a library it loads at run time. A library built on its own
// (a stand-in for an outside vendor's library) has no plat of its own to ask; it declares
// HubPlat_HostTicks and the dynamic loader binds it to the program's: every program that links
// plat exports the function (plat's link options say so), so the library reads the same clock as
// the program, the virtual clock of a test included. Any thread may call it; it never blocks.
#include <cstdint>

extern "C" {
// plat::clock().ticks(): monotonic milliseconds of the program's current clock.
int64_t HubPlat_HostTicks(void);
}
