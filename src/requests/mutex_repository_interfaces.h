#pragma once
// The main-thread mutex repository as the request steps see it: the repository through which a
// worker thread has the main thread hold a mutex for it, and the holder of one resource's mutex.
// Interfaces only; the repository itself is cross-thread code. Which thread may call which
// operation is stated at each; a wrong thread raises.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "rtl/interfaces.h"

class IMutexHolderForRepository : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IMutexHolderForRepository, "{68CBA0AE-D619-4BCD-84CF-0593D384259F}")
  // Successful acquisitions not yet released (any thread).
  virtual int32_t getWaitCount() = 0;
  virtual void getResourceID(std::string& resourceID) = 0;
  virtual void getComponentName(std::string& componentName) = 0;
  // Main thread only: waits at most `seconds` and keeps the mutex.
  virtual void waitForMutexAndOwnIt(int32_t seconds) = 0;
  // Worker threads only: waits at most `seconds`, then releases the mutex completely.
  virtual void waitForMutexAndRelease(int32_t seconds) = 0;
  // The owning thread: releases the mutex as often as the wait count says.
  virtual void releaseCompletely() = 0;
};

class IMutexRepositoryForMainThread : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IMutexRepositoryForMainThread, "{BFF700CB-F952-460B-BB35-93CBA565F0A4}")
  // Worker threads only: the main thread takes the resource's mutex (message 1214). True when it
  // did; otherwise it raises.
  virtual bool lockMyRepositoryMutex(const std::string& resourceID,
                                     const std::string& componentName) = 0;
  // Main thread only: releases the resource's mutex completely; an unknown ID does nothing.
  virtual void unlockMyRepositoryMutex(const std::string& resourceID) = 0;
  // Any thread: releases the mutex completely and forgets the resource; unknown does nothing.
  virtual void deleteMyMutex(const std::string& resourceID) = 0;
  // Worker threads only: the resource's holder, nil when the ID is unknown.
  virtual void getMutexHolder(const std::string& resourceID,
                              IPtr<IMutexHolderForRepository>& holder) = 0;
};
