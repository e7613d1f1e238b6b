/*
 * Loads shared objects through dlopen under Windows-style names, and reads, sets and scopes the
 * floating-point control state. LoadLibrary tries a list of candidate names and counts each handle
 * it gives out in one table under a mutex; GetProcAddress and FreeLibrary refuse handles that are
 * not in that table. The loader's text for a failure is kept per thread, beside the last error
 * code.
 */
#include "plat/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#include <xmmintrin.h>

using plat::detail::fail;
#define PLAT_X86_FPU 1
#endif

namespace plat {
namespace detail {
namespace {

thread_local std::string tlsLoadError;

// Handles given out by LoadLibrary and how often each was loaded.
struct ModuleTable {
  std::mutex m;
  std::map<HMODULE, int> counts;
};
ModuleTable& modules() {
  static ModuleTable* t = new ModuleTable;  // still there for libraries freed at process end
  return *t;
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
  // Without this test the unsigned subtraction below would wrap round for a short name.
  if (s.size() < suffix.size()) return false;
  return SameText(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

std::string programFolder() {
  std::string buf(4096, '\0');
  // readlink writes no terminator and returns the length, so the buffer is cut to it below.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(size_t(n));
  auto slash = buf.rfind('/');
  return slash == std::string::npos ? std::string() : buf.substr(0, slash);
}

// The names to hand to dlopen, in order.
std::vector<std::string> candidates(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  std::vector<std::string> names;
  if (endsWithNoCase(path, ".dll")) {
    names.push_back(libraryFileName(path));
  } else {
    names.push_back(path);
    if (!endsWithNoCase(path, ".so")) names.push_back(path + ".so");
  }
  // With the program in /opt/app, "edk.dll" gives /opt/app/edk.so, then edk.so; "edk" gives
  // /opt/app/edk, /opt/app/edk.so, edk, edk.so.
  if (path.find('/') == std::string::npos) {
    std::string folder = programFolder();
    if (!folder.empty()) {
      std::vector<std::string> local;
      for (const auto& n : names) local.push_back(folder + "/" + n);
      names.insert(names.begin(), local.begin(), local.end());
    }
  }
  return names;
}

}  // namespace
}  // namespace detail

std::string lastLoadErrorText() { return detail::tlsLoadError; }

std::string libraryFileName(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  if (detail::endsWithNoCase(path, ".dll")) path = path.substr(0, path.size() - 4) + ".so";
  return path;
}

}  // namespace plat

using namespace plat::detail;

HMODULE LoadLibrary(const std::string& path) {
  std::string firstError, existingError;
  for (const auto& name : candidates(path)) {
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) {
      auto& t = modules();
      std::lock_guard lk(t.m);
      // dlopen returns the same handle for a library already open and counts its opens, so this
      // count runs beside the loader's own.
      ++t.counts[HMODULE(h)];
      SetLastError(ERROR_SUCCESS);
      return HMODULE(h);
    }
    const char* err = dlerror();
    std::string text = err ? err : "cannot load " + name;
    if (firstError.empty()) firstError = text;
    // A file that is there but does not load says more than the names that are not there.
    if (existingError.empty() && name.find('/') != std::string::npos &&
        access(name.c_str(), F_OK) == 0)
      existingError = text;
  }
  tlsLoadError = existingError.empty() ? firstError : existingError;
  return fail(ERROR_MOD_NOT_FOUND);
}

void* GetProcAddress(HMODULE module, const std::string& name) {
  {
    auto& t = modules();
    std::lock_guard lk(t.m);
    if (!t.counts.count(module)) {
      tlsLoadError = "module handle is not loaded";
      return fail(ERROR_MOD_NOT_FOUND, nullptr);
    }
  }
  // Clears any older error, so that the text read below belongs to this lookup.
  dlerror();
  void* p = dlsym(reinterpret_cast<void*>(module), name.c_str());
  if (!p) {
    // dlsym can also return null without an error, for a symbol whose value is null; the text is
    // then made here.
    const char* err = dlerror();
    tlsLoadError = err ? err : "undefined symbol: " + name;
    return fail(ERROR_PROC_NOT_FOUND, nullptr);
  }
  return p;
}

BOOL FreeLibrary(HMODULE module) {
  {
    auto& t = modules();
    std::lock_guard lk(t.m);
    auto it = t.counts.find(module);
    if (it == t.counts.end()) {
      return fail(ERROR_MOD_NOT_FOUND);
    }
    // At zero the handle leaves the table, and later calls with it are refused.
    if (--it->second == 0) t.counts.erase(it);
  }
  // Called after the lock is released: the library's finalizers run in here and would deadlock if
  // they called back into these functions.
  dlclose(reinterpret_cast<void*>(module));
  return 1;
}

WORD Get8087CW() {
#ifdef PLAT_X86_FPU
  fpu_control_t cw = 0;
  _FPU_GETCW(cw);
  return WORD(cw);
#else
  return 0x037F;
#endif
}

void Set8087CW(WORD cw) {
#ifdef PLAT_X86_FPU
  fpu_control_t v = cw;
  _FPU_SETCW(v);
#else
  (void)cw;
#endif
}

namespace plat {

FpuControlWordGuard::FpuControlWordGuard(WORD controlWord) {
#ifdef PLAT_X86_FPU
  savedCw_ = Get8087CW();
  savedMxcsr_ = _mm_getcsr();
  // x87 exception masks (bits 0-5) and rounding (bits 10-11) are MXCSR bits 7-12 and 13-14.
  uint32_t mxcsr = savedMxcsr_ & ~0x7F80u;
  // For 0x133F the mask bits 0x3F become 0x1F80, and the rounding bits are 0 (to nearest).
  mxcsr |= uint32_t(controlWord & 0x3F) << 7;
  mxcsr |= uint32_t((controlWord >> 10) & 3) << 13;
  Set8087CW(controlWord);
  _mm_setcsr(mxcsr);
#else
  (void)controlWord;
#endif
}

FpuControlWordGuard::~FpuControlWordGuard() {
#ifdef PLAT_X86_FPU
  // Both registers are restored whole, so changes made inside the scope, SSE exception flags
  // included, are undone too.
  Set8087CW(savedCw_);
  _mm_setcsr(savedMxcsr_);
#endif
}

}  // namespace plat
