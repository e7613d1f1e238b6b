/*
 * Implements a recursive lock that also publishes its owner and entry count, with TCriticalSection
 * as a thin class over it. The recursive mutex does the locking; entering and leaving update the
 * two atomics while it is held.
 */
#include "plat/critical_section.h"

#include "plat/detail/kernel.h"

using plat::detail::currentThreadId;

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  cs->Lock.lock();
  if (cs->RecursionCount.fetch_add(1) == 0) cs->OwningThread = currentThreadId();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  if (!cs->Lock.try_lock()) return 0;
  if (cs->RecursionCount.fetch_add(1) == 0) cs->OwningThread = currentThreadId();
  return 1;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  // Unlocking a recursive_mutex the caller does not own is undefined behaviour, so other threads
  // turn back here.
  if (cs->OwningThread.load() != currentThreadId()) return;
  // The owner is cleared before the unlock; afterwards it could erase the next owner's ID.
  if (cs->RecursionCount.fetch_sub(1) == 1) cs->OwningThread = 0;
  cs->Lock.unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
}

TCriticalSection::TCriticalSection() { InitializeCriticalSection(&section_); }
TCriticalSection::~TCriticalSection() { DeleteCriticalSection(&section_); }
void TCriticalSection::Acquire() { EnterCriticalSection(&section_); }
void TCriticalSection::Release() { LeaveCriticalSection(&section_); }
bool TCriticalSection::TryEnter() { return TryEnterCriticalSection(&section_) != 0; }
