#pragma once
// The system's errno and getaddrinfo numbers as Windows and Winsock error numbers: how plat's
// calls turn a failed system call into their last error. Internal to plat; any thread.
#include "plat/types.h"

// errno -> Windows number (ENOENT -> 2, EACCES -> 5, EEXIST -> 183 ...), unmapped -> 31.
DWORD WinErrorFromErrno(int err);
// Sets the last error from errno and returns it.
DWORD SetLastErrorFromErrno(int err);
// errno -> Winsock number (ECONNRESET -> 10054, ECONNREFUSED -> 10061 ...), unmapped -> 10022.
int WinsockErrorFromErrno(int err);
// getaddrinfo result -> Winsock number (EAI_NONAME -> 11001, EAI_AGAIN -> 11002 ...), unmapped ->
// 11003.
int WinsockErrorFromGai(int gaiError);
