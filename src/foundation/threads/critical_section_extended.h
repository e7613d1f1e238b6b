#pragma once
// Named critical sections that report on themselves to the debug output: TCriticalSectionExtended
// reports a hold longer than its time-out at the release that frees it; TCriticalSectionExtended2
// traces every acquire and release. Both are re-entrant like their base; any thread may use them.
// Their counters and tick counts are diagnostics.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "plat/critical_section.h"
#include "plat/types.h"
#include "rtl/exception.h"

// Describes a hold that lasted too long; written to the debug output, not raised by the section.
class ECriticalSectionTimeOut : public Exception {
 public:
  ECriticalSectionTimeOut(const std::string& name, int32_t timeOut);
  RTL_EXCEPTION_BODY(ECriticalSectionTimeOut, Exception)

  std::string Name;
  int32_t TimeOut = 0;
};

class TCriticalSectionExtended : public TCriticalSection {
 public:
  // timeOutMs 0: holds are not checked.
  TCriticalSectionExtended(const std::string& name, int32_t timeOutMs);

  void Acquire() override;
  void Release() override;

  const std::string& name() const { return name_; }
  int32_t timeOut() const { return timeOut_; }
  int32_t acquisitionCount() const { return count_.load(); }
  DWORD tickCountAcquiredFromFree() const { return acquiredTicks_.load(); }
  DWORD tickCountSetFree() const { return freedTicks_.load(); }

 private:
  const std::string name_;
  const int32_t timeOut_;
  std::atomic<int32_t> count_{0};
  std::atomic<DWORD> acquiredTicks_{0};
  std::atomic<DWORD> freedTicks_{0};
};

class TCriticalSectionExtended2 : public TCriticalSection {
 public:
  explicit TCriticalSectionExtended2(const std::string& name);

  void Acquire() override;
  void Release() override;

  std::string name() const;
  void setName(const std::string& name);
  int32_t acquisitionCount() const { return count_.load(); }
  DWORD tickCountAcquiredFromFree() const { return acquiredTicks_.load(); }
  DWORD tickCountSetFree() const { return freedTicks_.load(); }

 private:
  void trace(const char* format);

  mutable std::mutex nameMutex_;
  std::string name_;
  std::atomic<int32_t> count_{0};
  std::atomic<DWORD> acquiredTicks_{0};
  std::atomic<DWORD> freedTicks_{0};
};
