/*
 * Adds hold times and debug traces to the base section. Both classes stamp the tick count when an
 * acquire brings the lock count to 1, and again after the release that frees the section. Nested
 * acquires leave the stamps alone, so a hold runs from the outermost acquire to its matching
 * release. count_ rises on acquire and falls on the owner's release, so it follows the present
 * nesting depth, not a running total.
 */
#include "foundation/threads/critical_section_extended.h"

#include "foundation/text/numbers_dates.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

ECriticalSectionTimeOut::ECriticalSectionTimeOut(const std::string& name, int32_t timeOut)
    : Exception("Critical section held too long by (" + name +
                ").  Time-out value in milliseconds: " + IntToStr(timeOut)),
      Name(name),
      TimeOut(timeOut) {}

// --- TCriticalSectionExtended

TCriticalSectionExtended::TCriticalSectionExtended(const std::string& name, int32_t timeOutMs)
    : name_(name), timeOut_(timeOutMs) {}

void TCriticalSectionExtended::Acquire() {
  TCriticalSection::Acquire();
  // The hold is timed from the moment this thread took the section from free, not from when
  // it began to wait for another holder.
  if (LockCount() == 1) acquiredTicks_.store(GetTickCount());
  ++count_;
}

void TCriticalSectionExtended::Release() {
  if (OwningThread() != GetCurrentThreadId()) {
    TCriticalSection::Release();  // not ours: does nothing
    return;
  }
  // Both values are read while the section is still held; once it is free, another thread may
  // acquire it and overwrite the stamp.
  const bool freeing = LockCount() == 1;
  const DWORD acquired = acquiredTicks_.load();
  --count_;
  TCriticalSection::Release();
  if (!freeing) return;
  const DWORD now = GetTickCount();
  freedTicks_.store(now);
  // Unsigned subtraction survives the wrap of the tick counter: acquired at 0xFFFFFFF0 and freed
  // at 0x10 gives 32 ms. A hold of exactly timeOut_ is not reported.
  if (timeOut_ != 0 && int64_t(DWORD(now - acquired)) > int64_t(timeOut_))
    OutputDebugString(ECriticalSectionTimeOut(name_, timeOut_).Message);
}

// --- TCriticalSectionExtended2

TCriticalSectionExtended2::TCriticalSectionExtended2(const std::string& name) : name_(name) {}

std::string TCriticalSectionExtended2::name() const {
  std::lock_guard lk(nameMutex_);
  return name_;
}

void TCriticalSectionExtended2::setName(const std::string& name) {
  std::lock_guard lk(nameMutex_);
  name_ = name;
}

// Each format must take four arguments in this order: time text, thread ID, section name, lock
// count.
void TCriticalSectionExtended2::trace(const char* format) {
  OutputDebugString(Format(format, {formatTimeOfDay(true, Now()), unsigned(GetCurrentThreadId()),
                                    name(), int(LockCount())}));
}

void TCriticalSectionExtended2::Acquire() {
  trace(
      "[%s] <TCriticalSectionExtended2.Acquire> Thread ID(%x) is ATTEMPTING to acquire the "
      "critical section named(%s).  Lock count: %d.");
  TCriticalSection::Acquire();
  if (LockCount() == 1) acquiredTicks_.store(GetTickCount());
  trace(
      "[%s] <TCriticalSectionExtended2.Acquire> Thread ID(%x) is ACQUIRED the critical section "
      "named(%s).  Lock count: %d.");
  ++count_;
}

void TCriticalSectionExtended2::Release() {
  // Ownership is settled before the release, since afterwards the section may belong to another
  // thread. A caller that is not the owner is still traced but changes neither counter nor stamp.
  const bool owner = OwningThread() == GetCurrentThreadId();
  const bool freeing = owner && LockCount() == 1;
  trace(
      "[%s] <TCriticalSectionExtended2.Relese> Thread ID(%x) is RELEASING the critical section "
      "named(%s).  Lock count: %d.");
  if (owner) --count_;
  TCriticalSection::Release();
  trace(
      "[%s] <TCriticalSectionExtended2.Release> Thread ID(%x) HAS RELEASED the critical section "
      "named(%s).  Lock count: %d.");
  if (freeing) freedTicks_.store(GetTickCount());
}
