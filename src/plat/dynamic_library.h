#pragma once
// Libraries loaded at run time and bound by name, and the floating-point control word that calls
// into them run under.
//
// How LoadLibrary finds a library:
//  - "\" separators become "/";
//  - a name ending in ".dll" (any case) stands for the same name ending in ".so";
//  - a name that does not end in ".so" is tried as given, then with ".so" appended;
//  - a name without a folder is looked for in the program's folder first, then where the
//    system's loader looks.
// Loading the same library again gives the same HMODULE; each LoadLibrary wants a FreeLibrary.
#include <string>

#include "plat/types.h"

// The library's handle, or 0 with the last error ERROR_MOD_NOT_FOUND (126).
HMODULE LoadLibrary(const std::string& path);
// The address of an exported function or variable, or nullptr with the last error
// ERROR_PROC_NOT_FOUND (127), or ERROR_MOD_NOT_FOUND for a handle LoadLibrary did not give.
void* GetProcAddress(HMODULE module, const std::string& name);
// FALSE with ERROR_MOD_NOT_FOUND for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);

// The x87 control word (0x037F on Linux by default; bit 6 always reads as set). No-ops
// returning 0x037F off x86.
WORD Get8087CW();
void Set8087CW(WORD cw);

namespace plat {

// The loader's text for this thread's last failed LoadLibrary or GetProcAddress.
std::string lastLoadErrorText();

// The file a library's name stands for here, the first name LoadLibrary tries: "\" separators
// become "/" and a name ending in ".dll" (any case) ends in ".so" ("C:\x\edk.dll" gives
// "C:/x/edk.so"); any other name is kept.
std::string libraryFileName(std::string path);

// Runs a scope under the given x87 control word (e.g. 0x133F: every floating-point exception
// masked). The SSE control register gets the same exception masks and rounding; both are put
// back as they were when the guard ends. One thread only; nothing on non-x86 builds.
class FpuControlWordGuard {
 public:
  explicit FpuControlWordGuard(WORD controlWord);
  ~FpuControlWordGuard();
  FpuControlWordGuard(const FpuControlWordGuard&) = delete;
  FpuControlWordGuard& operator=(const FpuControlWordGuard&) = delete;

 private:
  WORD savedCw_ = 0;
  uint32_t savedMxcsr_ = 0;
};

}  // namespace plat
