// A small library that the dynamic-library tests load and bind by name.
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

extern "C" {

// The program's clock (plat/host_clock.h), bound by the loader to the program's export.
int64_t HubPlat_HostTicks(void);
__attribute__((visibility("default"))) int64_t plat_testlib_host_ticks() {
  return HubPlat_HostTicks();
}

__attribute__((visibility("default"))) int plat_testlib_add(int a, int b) { return a + b; }

__attribute__((visibility("default"))) const char* plat_testlib_name() { return "plat_testlib"; }

// The x87 control word the library runs under.
__attribute__((visibility("default"))) unsigned plat_testlib_fpu_cw() {
#if defined(__i386__) || defined(__x86_64__)
  fpu_control_t cw = 0;
  _FPU_GETCW(cw);
  return unsigned(cw);
#else
  return 0;
#endif
}

__attribute__((visibility("default"))) int plat_testlib_counter = 41;
}
