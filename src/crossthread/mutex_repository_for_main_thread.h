#pragma once
// TMutexRepositoryForMainThread: the table of resource mutexes that the main thread holds for
// worker threads, and the hidden main-thread window through which a worker asks for one
// (message 1214, sent). Make and free it on the main thread. The table is guarded by the
// repository lock; the worker never holds that lock while the main thread works for it.
#include <map>
#include <mutex>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "plat/windows.h"
#include "requests/mutex_repository_interfaces.h"

class TMutexHolderForRepository;

// How long the main thread waits for a resource's mutex when asked for it.
inline constexpr int32_t MAIN_THREAD_MUTEX_WAIT_SECONDS = 5;

class TMutexRepositoryForMainThread : public TPostMessageUserData,
                                      public virtual IMutexRepositoryForMainThread {
 public:
  RTL_CLASS_NAME(TMutexRepositoryForMainThread, TPostMessageUserData)
  // Main thread only (the window is made here).
  TMutexRepositoryForMainThread();

  // A lock request first lets go what was kept for the resource's refused calls: its worker
  // asks again, so it has given up on them.
  bool lockMyRepositoryMutex(const std::string& resourceID,
                             const std::string& componentName) override;
  // The end of a call: releases all but what is kept for refused calls.
  void unlockMyRepositoryMutex(const std::string& resourceID) override;
  // Main thread only: the resource's newest call was refused before it had a step; the end of
  // an older call does not release it, its worker runs into its own time-out.
  void keepMyRepositoryMutexForRefusedCall(const std::string& resourceID);
  // Main thread only: releases every acquisition of the resource, refused calls' too (a worker
  // that must leave at once).
  void unlockMyRepositoryMutexCompletely(const std::string& resourceID);
  void deleteMyMutex(const std::string& resourceID) override;
  void getMutexHolder(const std::string& resourceID,
                      IPtr<IMutexHolderForRepository>& holder) override;

  HWND getWindowHandle() const { return window_; }
  // Entries in the table (any thread).
  int getHolderCount();

 protected:
  // Frees every holder and the window.
  ~TMutexRepositoryForMainThread() override;

 private:
  // Under the repository lock: the holder of the upper-cased ID, nil when unknown.
  IPtr<IMutexHolderForRepository> findMutexHolder(const std::string& resourceID);
  // Main thread, under the repository lock: the thread and ID checks of `method`, then
  // `release` on the ID's holder; an unknown ID does nothing.
  void onOwnHolder(const std::string& method, const std::string& resourceID,
                   void (TMutexHolderForRepository::*release)());
  void dumpTable();
  void WndProc(TMessage& message);
  bool addMutexToRepository(TMessage& message);

  std::map<std::string, IPtr<IMutexHolderForRepository>> holders_;
  std::recursive_mutex lock_;
  HWND window_ = 0;
  plat::ThreadChecker windowThread_;  // the window's: the creating thread
};
