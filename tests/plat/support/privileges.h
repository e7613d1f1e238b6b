#pragma once
// Drops CAP_SYS_NICE from the calling thread (threads made after it inherit that), so raising a
// priority is refused even for root. False when the capability calls fail.
bool dropNicePrivilege();
