/*
 * Keeps a mutex locked by the main thread until the calls it stands for have ended, while a worker
 * blocks on the same mutex to learn of that. Both waits share doWaitForMutex, which counts an
 * acquisition only after ownership is gained and turns other outcomes into exceptions. Releases go
 * through releaseAllBut under lock_, except in the abandoned case, which resets the counts itself.
 * Since a mutex belongs to a thread, the thread that acquired it must also release it. The kept
 * count says how many acquisitions belong to refused calls, which the partial releases treat
 * apart.
 */
#include "crossthread/mutex_holder_for_repository.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "crossthread/mutex_wait_errors.h"
#include "crossthread/repository_diagnostics.h"
#include "foundation/messaging/window_messages.h"
#include "plat/errors.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
// Seconds as a wait in milliseconds; a negative value polls, a huge one stays below INFINITE.
DWORD waitMilliseconds(int32_t seconds) {
  // Multiplied in 64 bits, as the product can pass 32: -5 gives 0, 30 gives 30000, and 5000000
  // would give 5000000000, so it is cut to 4294967294, one below INFINITE.
  const int64_t ms = std::max<int64_t>(0, int64_t(seconds) * 1000);
  return DWORD(std::min<int64_t>(ms, int64_t(INFINITE) - 1));
}
}  // namespace

TMutexHolderForRepository::TMutexHolderForRepository(const std::string& resourceID,
                                                     const std::string& componentName)
    : TPostMessageUserData("TMutexHolderForRepository(" + Trim(componentName) + ")"),
      resourceID_(Trim(resourceID)),
      componentName_(Trim(componentName)) {
  if (componentName_.empty())
    throw Exception("(TMutexHolderForRepository.Create) The component name must not be empty.");
  if (resourceID_.empty())
    throw Exception("(TMutexHolderForRepository.Create) The resource ID must not be empty.");
  // FALSE leaves it unowned, so the creating thread holds nothing until it waits.
  mutex_ = CreateMutex(nullptr, FALSE, nullptr);
  if (!mutex_) RaiseLastOSError();
}

TMutexHolderForRepository::~TMutexHolderForRepository() {
  if (mutex_) CloseHandle(mutex_);
}

void TMutexHolderForRepository::waitForMutexAndOwnIt(int32_t seconds) {
  if (!isMainThread())
    throw Exception(
        "(TMutexHolderForRepository.waitForMutexAndOwnIt) Only call this function from the Main "
        "Thread.");
  doWaitForMutex(seconds, false);
}

void TMutexHolderForRepository::waitForMutexAndRelease(int32_t seconds) {
  if (isMainThread())
    throw Exception(
        "(TMutexHolderForRepository.waitForMutexAndRelease) Do not call this function from the "
        "Main Thread.");
  doWaitForMutex(seconds, true);
}

void TMutexHolderForRepository::doWaitForMutex(int32_t seconds, bool releaseAfter) {
  writeMutexRepositoryDiagnostic(
      "(TMutexHolderForRepository.doWaitForMutex) Called with wait count(" +
      IntToStr(waitCount_.load()) + ") for component named: " + componentName_);
  // Runs without lock_, because the thread that holds the mutex needs lock_ to release it.
  const DWORD result = WaitForSingleObject(mutex_, waitMilliseconds(seconds));
  switch (result) {
    case WAIT_OBJECT_0:
      // A mutex can be taken again by its owner at once, and each acquisition needs its own
      // ReleaseMutex; this count says how many.
      ++waitCount_;
      // The worker gets the mutex only when the main thread has given up all its acquisitions, so
      // this full release returns just the worker's own one.
      if (releaseAfter) releaseCompletely();
      return;
    case WAIT_ABANDONED_0: {
      // The wait made this thread the owner, and the ended owner's acquisitions mean nothing
      // now: give the mutex back, so no thread is left holding it for a call that failed.
      {
        std::lock_guard<std::mutex> guard(lock_);
        waitCount_ = 0;
        keptForRefusedCalls_ = 0;
        ReleaseMutex(mutex_);
      }
      throw EMutexWaitAbandoned(
          "(TMutexRepositoryForMainThread.waitForMutex) The mutex was abandoned while trying to "
          "acquire ownership of it to block the component named: " +
          componentName_);
    }
    case WAIT_FAILED:
      throw EMutexWaitError("(TMutexRepositoryForMainThread.waitForMutex) Error(" +
                            UIntToStr(GetLastError()) +
                            ") occurred while attempting to acquire the Mutex to block the "
                            "component named: " +
                            componentName_);
    case WAIT_IO_COMPLETION:
      throw EMutexWaitIoCompletion(
          "(TMutexRepositoryForMainThread.waitForMutex) IO completion wait result received while "
          "attempting to acquire the Mutex to block the component named: " +
          componentName_);
    case WAIT_TIMEOUT:
      throw EMutexWaitTimeout(
          "(TMutexRepositoryForMainThread.waitForMutex) Time-out occurred waiting for Mutex.  This "
          "occurred while attempting to acquire the Mutex to block the component named: " +
          componentName_);
    default:
      throw Exception(
          "(TMutexRepositoryForMainThread.waitForMutex) Received an unknown wait result while   "
          "attempting to acquire the Mutex to block the component named: " +
          componentName_);
  }
}

void TMutexHolderForRepository::releaseCompletely() {
  std::lock_guard<std::mutex> guard(lock_);
  keptForRefusedCalls_ = 0;
  releaseAllBut(0);
}

void TMutexHolderForRepository::keepForRefusedCall() {
  std::lock_guard<std::mutex> guard(lock_);
  // The cap holds the invariant that the kept count does not exceed the wait count; with no
  // acquisition the call changes nothing.
  if (keptForRefusedCalls_ < waitCount_.load()) ++keptForRefusedCalls_;
}

void TMutexHolderForRepository::releaseEndedCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  // With a wait count of 3 and 1 kept, two are released and one still blocks the refused call's
  // worker.
  releaseAllBut(keptForRefusedCalls_);
  keptForRefusedCalls_ = std::min(keptForRefusedCalls_, waitCount_.load());
}

void TMutexHolderForRepository::releaseRefusedCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  // The reverse of releaseEndedCalls: with a wait count of 3 and 1 kept, one is released and two
  // stay.
  const int32_t kept = std::min(keptForRefusedCalls_, waitCount_.load());
  keptForRefusedCalls_ = 0;
  // The acquisitions of calls whose step still lives stay.
  if (kept > 0) releaseAllBut(waitCount_.load() - kept);
}

int32_t TMutexHolderForRepository::getKeptForRefusedCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  return keptForRefusedCalls_;
}

void TMutexHolderForRepository::releaseAllBut(int32_t keep) {
  writeMutexRepositoryDiagnostic(
      "(TMutexHolderForRepository.releaseCompletely) Called with wait count(" +
      IntToStr(waitCount_.load()) + ") for component named: " + componentName_);
  keep = std::max(0, std::min(keep, waitCount_.load()));
  // The count drops before the first release, because the last one can wake the worker, whose own
  // increment must not be overwritten.
  int32_t c = waitCount_.exchange(keep) - keep;
  while (c > 0) {
    writeMutexRepositoryDiagnostic(
        "(TMutexHolderForRepository.releaseCompletely) Doing the Release() call now with a wait "
        "count(" +
        IntToStr(c) + ") for component named: " + componentName_);
    c--;
    if (!ReleaseMutex(mutex_)) {
      // Read at once, before another call can change it. Starting from 3 with nothing to keep, a
      // failure on the second release finds c at 1, so 2 go back into the count.
      const DWORD code = GetLastError();
      // The acquisitions not released stay counted, so their owner can still release them.
      waitCount_ += c + 1;
      writeMutexRepositoryDiagnostic(
          "(TMutexHolderForRepository.releaseCompletely) "
          "(TMutexHolderForRepository.releaseCompletely) The release of the mutex failed with "
          "error code: " +
          UIntToStr(code) + " occurred with wait count(" + IntToStr(c) +
          ") for component named: " + componentName_);
      throw Exception(
          "(TMutexHolderForRepository.releaseCompletely) The release of the mutex failed with "
          "error code: " +
          UIntToStr(code));
    }
  }
}
