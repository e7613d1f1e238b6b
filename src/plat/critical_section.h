#pragma once
// Critical sections: plain recursive locks within the process. They block for real, have no
// time-out and never involve the clock. The owner may enter again and must leave as often;
// leaving a section the caller does not own does nothing. TCriticalSectionGuard holds one for a
// scope.
#include <atomic>
#include <mutex>

#include "plat/types.h"

struct CRITICAL_SECTION {
  std::recursive_mutex Lock;
  std::atomic<DWORD> OwningThread{0};   // 0 while free
  std::atomic<LONG> RecursionCount{0};  // entries not yet left by the owner
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Outcome of a wait of the class library's synchronisation objects.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// Base of the class library's synchronisation objects.
class TSynchroObject {
 public:
  TSynchroObject() = default;
  TSynchroObject(const TSynchroObject&) = delete;
  TSynchroObject& operator=(const TSynchroObject&) = delete;
  virtual ~TSynchroObject() = default;

  virtual void Acquire() = 0;
  virtual void Release() = 0;
};

// The class library's critical section. Enter and Leave go through the virtual Acquire and
// Release, so a derived section sees every use. Any thread may call it.
class TCriticalSection : public TSynchroObject {
 public:
  TCriticalSection();
  ~TCriticalSection() override;

  void Acquire() override;
  void Release() override;
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter();

  // Diagnostics, read without the lock: the owner's thread ID (0 when free) and its entry count.
  DWORD OwningThread() const { return section_.OwningThread.load(); }
  LONG LockCount() const { return section_.RecursionCount.load(); }

 protected:
  CRITICAL_SECTION section_;
};

// Holds a critical section from its construction to the end of its scope, however the scope
// ends; a null section (a container made without a lock) holds nothing. Any thread may use it;
// it must not outlive the section, and it is never handed to another thread.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& section) : section_(&section) {
    section_->Enter();
  }
  explicit TCriticalSectionGuard(TCriticalSection* section) : section_(section) {
    if (section_) section_->Enter();
  }
  ~TCriticalSectionGuard() {
    if (section_) section_->Leave();
  }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection* section_;
};
