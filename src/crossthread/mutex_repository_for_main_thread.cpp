/*
 * Has the main thread acquire and hold named mutexes on behalf of worker threads. A worker's lock
 * request is sent as a message to a hidden window; the window procedure finds or creates the
 * resource's holder on the main thread and waits for its mutex, and the message result tells the
 * worker how it went. The unlock calls need no message: they must already come from the main
 * thread and apply one of the holder's release methods. Holders sit in one table under trimmed,
 * upper-cased resource IDs, guarded by a recursive lock.
 */
#include "crossthread/mutex_repository_for_main_thread.h"

#include "crossthread/mutex_holder_for_repository.h"
#include "crossthread/repository_diagnostics.h"
#include "crossthread/signal_repository_mutex.h"
#include "foundation/messaging/window_messages.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TMutexRepositoryForMainThread::TMutexRepositoryForMainThread()
    : TPostMessageUserData("TMutexRepositoryForMainThread") {
  // Messages sent to a window are handled on the thread that made it, so creating it here decides
  // on which thread the lock requests run.
  window_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TMutexRepositoryForMainThread::~TMutexRepositoryForMainThread() {
  if (windowThread_.calledOnValidThread()) {
    DeallocateHWnd(window_);
  } else {
    // The last reference went on another thread: the window can only be destroyed on its own,
    // so it is detached from this object and goes with its thread.
    SetWindowProc(window_, nullptr);
  }
  std::lock_guard<std::recursive_mutex> guard(lock_);
  holders_.clear();
}

int TMutexRepositoryForMainThread::getHolderCount() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return int(holders_.size());
}

// Upper-casing is done here but trimming is left to the callers. The lock is taken again even when
// a caller such as onOwnHolder holds it, which works because it is recursive; getMutexHolder comes
// without it.
IPtr<IMutexHolderForRepository> TMutexRepositoryForMainThread::findMutexHolder(
    const std::string& resourceID) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto found = holders_.find(AnsiUpperCase(resourceID));
  if (found == holders_.end()) return nullptr;
  dumpTable();
  return found->second;
}

// Takes no lock itself and relies on findMutexHolder holding it while the table is walked. Entries
// come in key order, so a holder's index can change when others are added or deleted.
void TMutexRepositoryForMainThread::dumpTable() {
  OutputDebugString(" ========================= BEGIN: MUTEX REPOSITORY ==============");
  int index = 0;
  for (const auto& [key, holder] : holders_) {
    std::string componentName, resourceID;
    holder->getComponentName(componentName);
    holder->getResourceID(resourceID);
    OutputDebugString("[" + IntToStr(index++) + "] Mutex holder for: " + componentName +
                      ", resource ID: " + resourceID);
  }
  OutputDebugString(" ========================= END: MUTEX REPOSITORY ==============");
}

bool TMutexRepositoryForMainThread::lockMyRepositoryMutex(const std::string& resourceID,
                                                          const std::string& componentName) {
  IPtr<ISignalRepositoryMutex> signal;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (isMainThread())
      throw Exception(
          "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) This call should only be called "
          "from foreign threads.");
    const std::string id = Trim(resourceID);
    const std::string name = Trim(componentName);
    if (id.empty())
      throw Exception(
          "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) The resource ID can not be "
          "empty.");
    if (name.empty())
      throw Exception(
          "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) The component name can not be "
          "empty.");
    signal = new TSignalRepositoryMutex(id, name);
  }
  // Sent without the lock: the main thread takes it for the whole request.
  if (SendMessageWithUserDataIntf(window_, WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY, signal) == 1)
    return true;
  // Reached for any result but 1, for example when the wait for the mutex failed. Because this
  // raises, a normal return tells the worker that the mutex was acquired.
  const std::string text =
      "(TMutexRepositoryForMainThread.lockMyRepositoryMutex) "
      "SendMessage(WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY) failed.";
  writeMutexRepositoryDiagnostic(text);
  throw Exception(text);
}

void TMutexRepositoryForMainThread::WndProc(TMessage& message) {
  // Zero stands as the answer until the acquisition has succeeded, so other messages and requests
  // that raise do not leave a 1 behind.
  message.Result = 0;
  if (message.Msg != WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY) return;
  message.Result = addMutexToRepository(message) ? 1 : 0;
}

// Handles one worker's request. The lock stays held during the wait for the mutex, so other
// threads that need the table can be held up for as long, about five seconds with the present
// constant.
bool TMutexRepositoryForMainThread::addMutexToRepository(TMessage& message) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!isMainThread())
    throw Exception(
        "(TMutexRepositoryForMainThread.WndProc) We are not on the main thread which is a "
        "requirement.");
  const IPtr<ISignalRepositoryMutex> signal = takePostedInterface<ISignalRepositoryMutex>(
      message, WM_ADD_MUTEX_TO_MAIN_THREAD_REPOSITORY,
      "(TMutexRepositoryForMainThread.WndProc) Received interface object was unassigned.",
      "(TMutexRepositoryForMainThread.WndProc) Received interface object was not a mutex "
      "repository addition interface.");
  std::string resourceID, componentName;
  signal->getResourceID(resourceID);
  signal->getComponentName(componentName);
  // Brings the ID into the form of the table's keys, since emplace below uses it as it is: " db1 "
  // becomes "DB1".
  resourceID = AnsiUpperCase(Trim(resourceID));
  componentName = Trim(componentName);
  if (resourceID.empty())
    throw Exception("(TMutexRepositoryForMainThread.WndProc) The resource ID can not be blank.");
  if (componentName.empty())
    throw Exception("(TMutexRepositoryForMainThread.WndProc) The component name can not be blank.");

  IPtr<IMutexHolderForRepository> holder = findMutexHolder(resourceID);
  // The first request for a resource creates its entry and gives it the component name; later ones
  // reuse the holder. The entry stays in the table even when the wait below fails.
  if (!holder) {
    holder = new TMutexHolderForRepository(resourceID, componentName);
    holders_.emplace(resourceID, holder);
  }
  writeMutexRepositoryDiagnostic(
      "(TMutexRepositoryForMainThread.WndProc) Attempting to acquire the mutex with wait-for "
      "count(" +
      IntToStr(holder->getWaitCount()) + ") from the main thread for component: " + componentName);
  try {
    // The release methods belong to the concrete class, hence the cast. This comes before the
    // wait, so that what was kept for refused calls is let go before the new acquisition is made.
    if (auto* own = dynamic_cast<TMutexHolderForRepository*>(holder.get()))
      own->releaseRefusedCalls();
    holder->waitForMutexAndOwnIt(MAIN_THREAD_MUTEX_WAIT_SECONDS);
  } catch (const Exception& E) {
    writeMutexRepositoryDiagnostic(
        "(TMutexRepositoryForMainThread.WndProc) Mutex acquisition failed with Exception "
        "message: " +
        E.Message + ", class name: " + E.ClassName());
    // The exception ends here and becomes a result of 0, for which lockMyRepositoryMutex raises on
    // the worker's own thread.
    return false;
  }
  writeMutexRepositoryDiagnostic(
      "(TMutexRepositoryForMainThread.WndProc) Mutex acquired with ownership.");
  return true;
}

// Shared body of the unlock and keep methods, which differ in the holder method they pass in. For
// an unknown ID the holder is nil, the cast gives nullptr and nothing is called.
void TMutexRepositoryForMainThread::onOwnHolder(const std::string& method,
                                                const std::string& resourceID,
                                                void (TMutexHolderForRepository::*release)()) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!isMainThread())
    throw Exception("(TMutexRepositoryForMainThread." + method +
                    ") We are not on the main thread which is a requirement.");
  if (Trim(resourceID).empty())
    throw Exception("(TMutexRepositoryForMainThread." + method +
                    ") The resource ID can not be empty.");
  IPtr<IMutexHolderForRepository> holder = findMutexHolder(Trim(resourceID));
  if (auto* own = dynamic_cast<TMutexHolderForRepository*>(holder.get())) (own->*release)();
}

void TMutexRepositoryForMainThread::unlockMyRepositoryMutex(const std::string& resourceID) {
  onOwnHolder("unlockMyRepositoryMutex", resourceID, &TMutexHolderForRepository::releaseEndedCalls);
}

void TMutexRepositoryForMainThread::keepMyRepositoryMutexForRefusedCall(
    const std::string& resourceID) {
  onOwnHolder("keepMyRepositoryMutexForRefusedCall", resourceID,
              &TMutexHolderForRepository::keepForRefusedCall);
}

void TMutexRepositoryForMainThread::unlockMyRepositoryMutexCompletely(
    const std::string& resourceID) {
  onOwnHolder("unlockMyRepositoryMutexCompletely", resourceID,
              &TMutexHolderForRepository::releaseCompletely);
}

void TMutexRepositoryForMainThread::deleteMyMutex(const std::string& resourceID) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const std::string id = Trim(resourceID);
  if (id.empty())
    throw Exception(
        "(TMutexRepositoryForMainThread.deleteMyMutex) The resource ID can not be empty.");
  auto found = holders_.find(AnsiUpperCase(id));
  if (found == holders_.end()) return;
  // Released before the entry goes, because afterwards no unlock call could find this holder. A
  // later lock request for the same ID makes a new one.
  found->second->releaseCompletely();
  holders_.erase(found);
}

void TMutexRepositoryForMainThread::getMutexHolder(const std::string& resourceID,
                                                   IPtr<IMutexHolderForRepository>& holder) {
  if (isMainThread())
    throw Exception(
        "(TMutexRepositoryForMainThread.getMutexHolder) This method should not be called from the "
        "main thread.");
  holder = findMutexHolder(Trim(resourceID));
}
