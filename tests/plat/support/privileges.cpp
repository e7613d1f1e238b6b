/*
 * Wraps the raw capability and ID system calls for test processes.
 */
#include "plat/support/privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

bool dropNicePrivilege() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // CAP_SYS_NICE is 23: word 0, bit 23.
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  data[CAP_SYS_NICE / 32].permitted &= ~(1u << (CAP_SYS_NICE % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

bool becomeUser(unsigned uid, unsigned gid) {
  // Groups go first, since a process that gave up root may no longer change them.
  return syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, gid, gid, gid) == 0 &&
         syscall(SYS_setresuid, uid, uid, uid) == 0;
}
