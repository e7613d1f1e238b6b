#pragma once
// Privileges of test code. Drops CAP_SYS_NICE from the calling thread (threads made after it
// inherit that), so raising a priority is refused even for root. False when the capability calls
// fail.
bool dropNicePrivilege();
// Makes the calling process another user and group (real, effective and saved IDs; no
// supplementary groups): for a single-threaded child that a test running as root forked. Only
// raw system calls, so it is safe right after fork. False when they fail.
bool becomeUser(unsigned uid, unsigned gid);
