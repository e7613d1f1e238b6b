/*
 * Fans one result out to a sorted list of request IDs, through the manager stored with each. The
 * list has its own lock, and a second mutex guards the shared pointer to it, so fetching or
 * replacing the list does not wait for a notification in progress. Fetching the list for the first
 * time also sets up a static object whose destructor checks, at the program's end, that the list
 * was released.
 */
#include "requests/request_step_subscribers.h"

#include <mutex>

#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

TRequestStepSubscriberObj::TRequestStepSubscriberObj(
    const std::string& requestID, const IPtr<IManageRequestSteps>& requestStepManager)
    : requestID_(Trim(requestID)), requestStepManager_(requestStepManager) {
  // The test sees the trimmed ID, so "  " is refused just like "".
  if (requestID_.empty())
    throw Exception("(TRequestStepSubscriberObj.Create) The request ID is empty.");
  if (!requestStepManager_)
    throw Exception(
        "(TRequestStepSubscriberObj.Create) The request step manager interface is unassigned.");
}

TRequestStepSubscribers::TRequestStepSubscribers()
    : TPostMessageUserData("TRequestStepSubscribers") {
  subscribers_.SetSorted(true);
  subscribers_.SetDuplicates(dupIgnore);
}

void TRequestStepSubscribers::getSubscribedRequestIDs(TDynamicStringArray& requestIDs) {
  std::lock_guard guard(lock_);
  requestIDs.clear();
  for (int i = 0; i < subscribers_.GetCount(); ++i) requestIDs.push_back(subscribers_.Get(i));
}

void TRequestStepSubscribers::subscribe(const std::string& requestID,
                                        const IPtr<IManageRequestSteps>& requestStepManager) {
  std::lock_guard guard(lock_);
  // The entry is built before the lookup so that its constructor checks both arguments and trims
  // the ID. A nil manager therefore raises even when the ID is already listed, and " A1 " is
  // looked up as "A1".
  auto* entry = new TRequestStepSubscriberObj(requestID, requestStepManager);
  int index = 0;
  if (subscribers_.Find(entry->getRequestID(), index)) {
    // The list owns only what AddObject has given it, so a refused entry must be freed here.
    delete entry;
    return;
  }
  subscribers_.AddObject(entry->getRequestID(), entry);
}

void TRequestStepSubscribers::unsubscribe(const std::string& requestID) {
  std::lock_guard guard(lock_);
  int index = 0;
  // Trimmed to match the stored key; an ID that is not listed is passed over without an error.
  if (subscribers_.Find(Trim(requestID), index)) subscribers_.Delete(index);
}

bool TRequestStepSubscribers::isSubscribed(const std::string& requestID) {
  std::lock_guard guard(lock_);
  int index = 0;
  return subscribers_.Find(Trim(requestID), index);
}

void TRequestStepSubscribers::notifySubscribers(const TExtendedResourceID& resourceID,
                                                const IPtr<IPostMessageUserData>& result) {
  // The lock stays held while the managers run. An exception from one of them ends the loop, and
  // the entries after it do not get this result.
  std::lock_guard guard(lock_);
  for (int i = 0; i < subscribers_.GetCount(); ++i) {
    auto* entry = static_cast<TRequestStepSubscriberObj*>(subscribers_.GetObject(i));
    entry->getRequestStepManager()->processResults(entry->getRequestID(), resourceID, result);
  }
}

namespace {

std::mutex& singletonLock() {
  static std::mutex lock;
  return lock;
}

IPtr<IRequestStepSubscribers>& singleton() {
  static IPtr<IRequestStepSubscribers> subscribers;
  return subscribers;
}

// The end of the program runs the finalization. Made after what its message box uses (the
// dialog service, the title, the debug output) and the singleton, so it goes before them.
struct TFinalization {
  TFinalization() {
    (void)vcl::dialogs();
    (void)vcl::applicationTitle();
    (void)plat::debugSink();
    (void)singletonLock();
    (void)singleton();
  }
  ~TFinalization() { finalizeRequestStepSubscribers(); }
};

void ensureFinalization() { static TFinalization finalization; }

}  // namespace

IPtr<IRequestStepSubscribers> getGlobalRequestStepSubscribers() {
  // Comes before the list is made, so a list cannot exist without its check at the program's end.
  ensureFinalization();
  std::lock_guard guard(singletonLock());
  if (!singleton()) singleton() = IPtr<IRequestStepSubscribers>(new TRequestStepSubscribers());
  return singleton();
}

void clearSingletons() {
  // Declared outside the inner scope so that the reference is dropped after the mutex is unlocked.
  // The list's destructor then never runs under that mutex, and callers that still hold a
  // reference keep the old list alive.
  IPtr<IRequestStepSubscribers> released;
  {
    std::lock_guard guard(singletonLock());
    released = std::move(singleton());
  }
}

void finalizeRequestStepSubscribers() {
  bool wasSet = false;
  {
    // Only the test is locked: the message box waits for the user, and clearSingletons takes this
    // same non-recursive mutex.
    std::lock_guard guard(singletonLock());
    wasSet = bool(singleton());
  }
  if (!wasSet) return;
  ShowMessage(
      "(RequestStepSubscribers::finalization) One or more of the singleton variables was not "
      "cleared.  Remember to call clearSingletons() from the main form's Shutdown() method.");
  clearSingletons();
}
