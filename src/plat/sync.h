#pragma once
// Mutexes, events and semaphores of the process (Win32-shaped kernel objects behind handles),
// the waits on them, and the class library's wrappers. Every wait with a time-out runs on
// plat::clock(), so a virtual clock drives it.
//
// Rules:
//  - A mutex belongs to the thread that took it; that thread may take it again and must release
//    it as often. When its owner ends holding it, the mutex is abandoned: the next thread to
//    take it gets WAIT_ABANDONED_0 (and ownership).
//  - An auto-reset event lets exactly one waiter through per SetEvent; a manual-reset one lets
//    every waiter through until it is reset.
//  - A name gives one object within the process, whatever the kind; creating a name that exists
//    opens the object (last error 183), or fails with 6 when it is of another kind.
//  - CloseHandle removes a handle of any kernel object; an object lives while a handle or a
//    wait refers to it.
#include <string>

#include "plat/critical_section.h"
#include "plat/types.h"

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

// `attrs` (security attributes) is accepted and ignored; a null or empty name makes an unnamed
// object. Failures return 0 with the last error set.
HANDLE CreateMutex(const void* attrs, BOOL initialOwner, const char* name);
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, const char* name);  // unknown: 2
BOOL ReleaseMutex(HANDLE h);  // not the owner: FALSE, 288

HANDLE CreateEvent(const void* attrs, BOOL manualReset, BOOL initialState, const char* name);
HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, const char* name);  // unknown: 2
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);

// initialCount 0..maximumCount, maximumCount > 0, else 87.
HANDLE CreateSemaphore(const void* attrs, LONG initialCount, LONG maximumCount, const char* name);
HANDLE OpenSemaphore(DWORD desiredAccess, BOOL inheritHandle, const char* name);
// Past the maximum: FALSE, 298, count unchanged.
BOOL ReleaseSemaphore(HANDLE h, LONG releaseCount, LONG* previousCount);

BOOL CloseHandle(HANDLE h);  // unknown: FALSE, 6

// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the last error
// (6: a handle that is not a waitable object; 87: count 0 or above 64, or the same object twice
// when waiting for all). waitAll: only when every object can be taken at once, all are taken;
// otherwise the first that can be taken, in array order, is. 0 ms polls; INFINITE never ends.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

// ---- The class library's wrappers ----

// Owns a kernel object's handle and closes it on destruction.
class THandleObject : public TSynchroObject {
 public:
  ~THandleObject() override;
  // Waits for the object: signalled, time-out, abandoned (a mutex, now owned) or error (the
  // error number is kept in LastError()).
  TWaitResult WaitFor(DWORD timeoutMs);
  HANDLE Handle() const { return handle_; }
  DWORD LastError() const { return lastError_; }

 protected:
  THandleObject() = default;
  HANDLE handle_ = 0;
  DWORD lastError_ = 0;
};

// An event. The plain constructor makes an unnamed manual-reset event, not signalled. A failed
// creation raises EOSError.
class TEvent : public THandleObject {
 public:
  explicit TEvent(bool useCOMWait = false);
  TEvent(const void* attrs, bool manualReset, bool initialState, const std::string& name,
         bool useCOMWait = false);

  void SetEvent();
  void ResetEvent();
  void Acquire() override;  // waits without end
  void Release() override;  // nothing
};
using TSimpleEvent = TEvent;

// A mutex. The plain constructor makes an unnamed one, not owned; the access form opens an
// existing named one. A failed creation or open raises EOSError.
class TMutex : public THandleObject {
 public:
  explicit TMutex(bool useCOMWait = false);
  TMutex(const void* attrs, bool initialOwner, const std::string& name, bool useCOMWait = false);
  TMutex(DWORD access, bool inherit, const std::string& name, bool useCOMWait = false);

  void Acquire() override;  // waits without end; a wait error raises EOSError
  void Release() override;  // not the owner raises EOSError (288)
};

class TSemaphore : public THandleObject {
 public:
  explicit TSemaphore(bool useCOMWait = false);  // initial 1, maximum 1
  TSemaphore(const void* attrs, LONG initialCount, LONG maximumCount, const std::string& name,
             bool useCOMWait = false);

  void Acquire() override;   // waits without end; a wait error raises EOSError
  void Release() override;   // one
  LONG Release(LONG count);  // gives the previous count; past the maximum raises EOSError
};
