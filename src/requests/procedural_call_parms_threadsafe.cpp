/*
 * Puts one mutex in front of a parameter record: a call takes the lock, is forwarded to inner_
 * with its arguments unchanged, and gives the lock back before its result reaches the caller. The
 * locked() helper does this through waitForMutex and a guard object that calls releaseMutex.
 * lockCount_ follows how often the owning thread holds the mutex, which lets releaseCompletely
 * undo nested holds. A caller that needs several operations to act as one must bracket them with
 * waitForMutex and releaseMutex, since the lock is otherwise free between two calls.
 */
#include "requests/procedural_call_parms_threadsafe.h"

#include "plat/errors.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Builds the wrapped record first and the mutex second. The resource ID and the step manager go
// straight to the inner record; this class keeps only the lock time-out for itself.
TSimulateAProceduralCallParms_threadsafe::TSimulateAProceduralCallParms_threadsafe(
    const TExtendedResourceID& extendedResourceID, int32_t lockTimeOutMs,
    const IPtr<IManageRequestSteps>& requestStepManager)
    : TPostMessageUserData("TSimulateAProceduralCallParms_threadsafe.Create"),
      lockTimeOutMs_(lockTimeOutMs) {
  // The sign matters because waitForMutex casts the value to DWORD: -1 would turn into 4294967295,
  // which is INFINITE, and the wait would have no limit. Zero is accepted and makes a wait fail at
  // once when another thread owns the mutex.
  if (lockTimeOutMs < 0)
    throw Exception(
        "(TSimulateAProceduralCallParms_threadsafe.Create) The time-out value for locking "
        "parameters can not be negative.");
  inner_ = new TSimulateAProceduralCallParms(extendedResourceID, requestStepManager);
  // FALSE leaves the new mutex unowned, which agrees with a lock count that starts at 0. Without a
  // name it cannot be opened by name from elsewhere.
  mutex_ = CreateMutex(nullptr, FALSE, nullptr);
  // An exception here leaves the object unconstructed, so the destructor does not run and
  // CloseHandle never sees the null handle. The already built inner_ is still released as a
  // finished member.
  if (!mutex_) RaiseLastOSError();
}

// No other thread may be waiting or running an operation by now, because the mutex and the inner
// record both go away. If the count is above zero but this thread is not the owner,
// releaseCompletely raises and the catch swallows it.
TSimulateAProceduralCallParms_threadsafe::~TSimulateAProceduralCallParms_threadsafe() {
  try {
    releaseCompletely();
  } catch (const Exception&) {
    // A destructor cannot raise; the mutex is freed below all the same.
  }
  // Closing comes last because ReleaseMutex needs a valid handle.
  CloseHandle(mutex_);
}

// Returns normally only when the calling thread owns the mutex and the hold has been counted. A
// thread that already owns it gets it again without blocking, so an operation may be called
// between waitForMutex and releaseMutex.
void TSimulateAProceduralCallParms_threadsafe::waitForMutex() {
  const DWORD result = WaitForSingleObject(mutex_, DWORD(lockTimeOutMs_));
  switch (result) {
    // The count changes after ownership is certain. For example, an explicit waitForMutex makes it
    // 1, an operation inside that bracket makes it 2 and then 1 again, and the final releaseMutex
    // brings it to 0.
    case WAIT_OBJECT_0: ++lockCount_; return;
    // Windows reports this when the owning thread ended without releasing. Suppose it left a count
    // of 2: without the reset the next successful wait would make it 3, and releaseCompletely
    // would try more releases than there are holds.
    case WAIT_ABANDONED_0:
      // The wait made this thread the owner and the ended owner's count means nothing now: give
      // the mutex back so the record stays usable.
      lockCount_ = 0;
      // One release is enough, since this wait gave the thread exactly one hold. The abandoned
      // state is reported to a single waiter, so the next wait can succeed normally.
      ReleaseMutex(mutex_);
      // The caller's operation does not run, although the record keeps whatever the ended thread
      // had written to it.
      throw Exception(
          "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) The mutex was abandoned while "
          "trying to acquire ownership of it.");
    // In this case and those below the thread has gained no hold, so the count stays as it is and
    // nothing is released before raising.
    case WAIT_FAILED:
      throw Exception("(TSimulateAProceduralCallParms_threadsafe.waitForMutex) Error(" +
                      UIntToStr(GetLastError()) +
                      ") occurred while attempting to acquire the Mutex.");
    case WAIT_IO_COMPLETION:
      throw Exception(
          "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) IO completion wait result "
          "received while attempting to acquire the Mutex.");
    // Reached only when a different thread kept the mutex for the whole time-out; nested waits by
    // the owner do not end here. The caller may try again, because nothing has changed.
    case WAIT_TIMEOUT:
      throw Exception(
          "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) TIME-OUT occurred. The mutex is "
          "owned by another thread and can not be acquired.  This occurred while attempting to "
          "acquire the Mutex.");
    default:
      throw Exception(
          "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) Received an unknown wait result "
          "while   attempting to acquire the Mutex.");
  }
}

// Gives back one hold. The calling thread must own the mutex, with one call for each successful
// waitForMutex; after nested waits the mutex becomes free only with the last of them.
void TSimulateAProceduralCallParms_threadsafe::releaseMutex() {
  // Lowered while the mutex is still held. In the opposite order another thread could acquire the
  // mutex and raise the count before this thread had taken its own hold off.
  --lockCount_;
  ReleaseMutex(mutex_);
}

// Unwinds nested holds in one call: with a count of 3 it releases three times. With a count of 0
// it does nothing, so a thread may call it when nobody holds the lock.
void TSimulateAProceduralCallParms_threadsafe::releaseCompletely() {
  while (lockCount_.load() > 0) {
    // Windows lets only the owner release a mutex. A call from another thread while the count is
    // above zero therefore fails here, and the exception ends the loop with the count unchanged.
    if (!ReleaseMutex(mutex_))
      throw Exception(
          "(TSimulateAProceduralCallParms_threadsafe.releaseCompletely) The release of the mutex "
          "failed with error code: " +
          UIntToStr(GetLastError()));
    --lockCount_;
  }
}

// --- the operations, each under the lock ---

void TSimulateAProceduralCallParms_threadsafe::getNVP2Input(const std::string& name,
                                                            Variant& value) {
  // The lambda captures by reference, which is sound because locked() runs it before returning.
  // The caller's variable is filled while the lock is held.
  locked([&] { inner_->getNVP2Input(name, value); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2Input(const std::string& name,
                                                            const Variant& value) {
  locked([&] { inner_->setNVP2Input(name, value); });
}
// Appending is one operation under one lock. Built from a get and a set, it could lose text: two
// threads both read "x", one writes "xa", the other writes "xb", and the "a" is gone.
void TSimulateAProceduralCallParms_threadsafe::appendToNVP2Input(const std::string& name,
                                                                 const std::string& text,
                                                                 Variant& value) {
  locked([&] { inner_->appendToNVP2Input(name, text, value); });
}
void TSimulateAProceduralCallParms_threadsafe::getNVP2Output(const std::string& name,
                                                             Variant& value) {
  locked([&] { inner_->getNVP2Output(name, value); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2Output(const std::string& name,
                                                             const Variant& value) {
  locked([&] { inner_->setNVP2Output(name, value); });
}
void TSimulateAProceduralCallParms_threadsafe::appendToNVP2Output(const std::string& name,
                                                                  const std::string& text,
                                                                  Variant& value) {
  locked([&] { inner_->appendToNVP2Output(name, text, value); });
}
void TSimulateAProceduralCallParms_threadsafe::getNVP2Work(const std::string& name,
                                                           Variant& value) {
  locked([&] { inner_->getNVP2Work(name, value); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2Work(const std::string& name,
                                                           const Variant& value) {
  locked([&] { inner_->setNVP2Work(name, value); });
}
void TSimulateAProceduralCallParms_threadsafe::appendToNVP2Work(const std::string& name,
                                                                const std::string& text,
                                                                Variant& value) {
  locked([&] { inner_->appendToNVP2Work(name, text, value); });
}
// The return value is a single slot without a name, but it shares the same mutex with the named
// values, so reading it also waits for a thread busy with any other part of the record.
void TSimulateAProceduralCallParms_threadsafe::getNVP2ReturnValue(Variant& value) {
  locked([&] { inner_->getNVP2ReturnValue(value); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2ReturnValue(const Variant& value) {
  locked([&] { inner_->setNVP2ReturnValue(value); });
}
void TSimulateAProceduralCallParms_threadsafe::appendToNVP2ReturnValue(const std::string& text,
                                                                       Variant& value) {
  locked([&] { inner_->appendToNVP2ReturnValue(text, value); });
}
// The lock covers fetching the pointer, not using the object behind it. A caller that must keep
// other threads from replacing the entry meanwhile has to hold waitForMutex around both the fetch
// and the use.
TObject* TSimulateAProceduralCallParms_threadsafe::getObjectInput(const std::string& name) {
  return locked([&] { return inner_->getObjectInput(name); });
}
void TSimulateAProceduralCallParms_threadsafe::setObjectInput(const std::string& name,
                                                              TObject* object) {
  locked([&] { inner_->setObjectInput(name, object); });
}
TObject* TSimulateAProceduralCallParms_threadsafe::getObjectOutput(const std::string& name) {
  return locked([&] { return inner_->getObjectOutput(name); });
}
void TSimulateAProceduralCallParms_threadsafe::setObjectOutput(const std::string& name,
                                                               TObject* object) {
  locked([&] { inner_->setObjectOutput(name, object); });
}
TObject* TSimulateAProceduralCallParms_threadsafe::getObjectWork(const std::string& name) {
  return locked([&] { return inner_->getObjectWork(name); });
}
void TSimulateAProceduralCallParms_threadsafe::setObjectWork(const std::string& name,
                                                             TObject* object) {
  locked([&] { inner_->setObjectWork(name, object); });
}
TObject* TSimulateAProceduralCallParms_threadsafe::getObjectReturnValue() {
  return locked([&] { return inner_->getObjectReturnValue(); });
}
// Passes the bare pointer on. Nothing in this class deletes the object or takes part in its
// ownership; that is left to the inner record's rules.
void TSimulateAProceduralCallParms_threadsafe::setObjectReturnValue(TObject* object) {
  locked([&] { inner_->setObjectReturnValue(object); });
}
// The out-parameter is filled before the lock is released, so a setInterfaceInput from another
// thread comes either wholly before or wholly after this read.
void TSimulateAProceduralCallParms_threadsafe::getInterfaceInput(const std::string& name,
                                                                 IPtr<IInterface>& intf) {
  locked([&] { inner_->getInterfaceInput(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::setInterfaceInput(const std::string& name,
                                                                 const IPtr<IInterface>& intf) {
  locked([&] { inner_->setInterfaceInput(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::getInterfaceOutput(const std::string& name,
                                                                  IPtr<IInterface>& intf) {
  locked([&] { inner_->getInterfaceOutput(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::setInterfaceOutput(const std::string& name,
                                                                  const IPtr<IInterface>& intf) {
  locked([&] { inner_->setInterfaceOutput(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::getInterfaceWork(const std::string& name,
                                                                IPtr<IInterface>& intf) {
  locked([&] { inner_->getInterfaceWork(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::setInterfaceWork(const std::string& name,
                                                                const IPtr<IInterface>& intf) {
  locked([&] { inner_->setInterfaceWork(name, intf); });
}
void TSimulateAProceduralCallParms_threadsafe::getInterfaceReturnValue(IPtr<IInterface>& intf) {
  locked([&] { inner_->getInterfaceReturnValue(intf); });
}
void TSimulateAProceduralCallParms_threadsafe::setInterfaceReturnValue(
    const IPtr<IInterface>& intf) {
  locked([&] { inner_->setInterfaceReturnValue(intf); });
}
TObject* TSimulateAProceduralCallParms_threadsafe::getProceduralCallSimulator() {
  return locked([&] { return inner_->getProceduralCallSimulator(); });
}
void TSimulateAProceduralCallParms_threadsafe::setProceduralCallSimulator(TObject* simulator) {
  locked([&] { inner_->setProceduralCallSimulator(simulator); });
}
void TSimulateAProceduralCallParms_threadsafe::getRequestStepComponentName(std::string& text) {
  locked([&] { inner_->getRequestStepComponentName(text); });
}
void TSimulateAProceduralCallParms_threadsafe::setRequestStepComponentName(
    const std::string& text) {
  locked([&] { inner_->setRequestStepComponentName(text); });
}
// The result is copied into the return value before the guard releases the mutex, so a later
// change by another thread cannot affect it.
uint8_t TSimulateAProceduralCallParms_threadsafe::getExecutionType() {
  return locked([&] { return inner_->getExecutionType(); });
}
void TSimulateAProceduralCallParms_threadsafe::setExecutionType(uint8_t value) {
  locked([&] { inner_->setExecutionType(value); });
}
int32_t TSimulateAProceduralCallParms_threadsafe::getTimeOutSeconds() {
  return locked([&] { return inner_->getTimeOutSeconds(); });
}
// This time-out belongs to the record and is in seconds. It has no effect on the wait for the
// mutex, which uses lockTimeOutMs_ in milliseconds, fixed at construction.
void TSimulateAProceduralCallParms_threadsafe::setTimeOutSeconds(int32_t value) {
  locked([&] { inner_->setTimeOutSeconds(value); });
}
void TSimulateAProceduralCallParms_threadsafe::getErrorObject(IPtr<IErrorObject>& errorObject) {
  locked([&] { inner_->getErrorObject(errorObject); });
}
void TSimulateAProceduralCallParms_threadsafe::setErrorObject(
    const IPtr<IErrorObject>& errorObject) {
  locked([&] { inner_->setErrorObject(errorObject); });
}
void TSimulateAProceduralCallParms_threadsafe::getSkypeCommandID(std::string& text) {
  locked([&] { inner_->getSkypeCommandID(text); });
}
void TSimulateAProceduralCallParms_threadsafe::setSkypeCommandID(const std::string& text) {
  locked([&] { inner_->setSkypeCommandID(text); });
}
// This class offers no matching setter; the ID is supplied through the constructor.
void TSimulateAProceduralCallParms_threadsafe::getExtendedResourceID(
    TExtendedResourceID& resourceID) {
  locked([&] { inner_->getExtendedResourceID(resourceID); });
}
void TSimulateAProceduralCallParms_threadsafe::getIntfManageRequestSteps(
    IPtr<IManageRequestSteps>& manager) {
  locked([&] { inner_->getIntfManageRequestSteps(manager); });
}
// Replaces the step manager that was handed over at construction. Threads that fetched the earlier
// one keep using what they fetched.
void TSimulateAProceduralCallParms_threadsafe::setIntfManageRequestSteps(
    const IPtr<IManageRequestSteps>& manager) {
  locked([&] { inner_->setIntfManageRequestSteps(manager); });
}
// The answer can be outdated as soon as the lock is released. To test for a name and then read it
// as one step, hold waitForMutex over both calls; the inner locks simply nest.
bool TSimulateAProceduralCallParms_threadsafe::isNVP2InputPresent(const std::string& name) {
  return locked([&] { return inner_->isNVP2InputPresent(name); });
}
bool TSimulateAProceduralCallParms_threadsafe::isNVP2OutputPresent(const std::string& name) {
  return locked([&] { return inner_->isNVP2OutputPresent(name); });
}
bool TSimulateAProceduralCallParms_threadsafe::isNVP2WorkPresent(const std::string& name) {
  return locked([&] { return inner_->isNVP2WorkPresent(name); });
}
bool TSimulateAProceduralCallParms_threadsafe::hasNVP2ReturnValue() {
  return locked([&] { return inner_->hasNVP2ReturnValue(); });
}
// Returns an untyped address. Only its lookup is guarded, so the memory it refers to needs its own
// rule about who may use it and for how long.
void* TSimulateAProceduralCallParms_threadsafe::getNVP2InputAsPointer(const std::string& name) {
  return locked([&] { return inner_->getNVP2InputAsPointer(name); });
}
void* TSimulateAProceduralCallParms_threadsafe::getNVP2WorkAsPointer(const std::string& name) {
  return locked([&] { return inner_->getNVP2WorkAsPointer(name); });
}
void* TSimulateAProceduralCallParms_threadsafe::getNVP2OutputAsPointer(const std::string& name) {
  return locked([&] { return inner_->getNVP2OutputAsPointer(name); });
}
void* TSimulateAProceduralCallParms_threadsafe::getNVP2ReturnValueAsPointer() {
  return locked([&] { return inner_->getNVP2ReturnValueAsPointer(); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2InputAsPointer(const std::string& name,
                                                                     void* pointer) {
  locked([&] { inner_->setNVP2InputAsPointer(name, pointer); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2WorkAsPointer(const std::string& name,
                                                                    void* pointer) {
  locked([&] { inner_->setNVP2WorkAsPointer(name, pointer); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2OutputAsPointer(const std::string& name,
                                                                      void* pointer) {
  locked([&] { inner_->setNVP2OutputAsPointer(name, pointer); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2ReturnValueAsPointer(void* pointer) {
  locked([&] { inner_->setNVP2ReturnValueAsPointer(pointer); });
}
// Delivers the data through a holder interface instead of a bare address, unlike the setters,
// which take an address and a length.
void TSimulateAProceduralCallParms_threadsafe::getNVP2InputAsDataBuf(
    const std::string& name, IPtr<IDataBufferHolder>& buffer) {
  locked([&] { inner_->getNVP2InputAsDataBuf(name, buffer); });
}
void TSimulateAProceduralCallParms_threadsafe::getNVP2WorkAsDataBuf(
    const std::string& name, IPtr<IDataBufferHolder>& buffer) {
  locked([&] { inner_->getNVP2WorkAsDataBuf(name, buffer); });
}
void TSimulateAProceduralCallParms_threadsafe::getNVP2OutputAsDataBuf(
    const std::string& name, IPtr<IDataBufferHolder>& buffer) {
  locked([&] { inner_->getNVP2OutputAsDataBuf(name, buffer); });
}
void TSimulateAProceduralCallParms_threadsafe::getNVP2ReturnValueAsDataBuf(
    IPtr<IDataBufferHolder>& buffer) {
  locked([&] { inner_->getNVP2ReturnValueAsDataBuf(buffer); });
}
// The address and length are forwarded unchecked by this class. The buffer must stay readable for
// that length throughout the call, including the wait for the lock, and the mutex does not stop
// other code from writing to the caller's memory.
void TSimulateAProceduralCallParms_threadsafe::setNVP2InputAsDataBuf(const std::string& name,
                                                                     void* buffer, int32_t length) {
  locked([&] { inner_->setNVP2InputAsDataBuf(name, buffer, length); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2WorkAsDataBuf(const std::string& name,
                                                                    void* buffer, int32_t length) {
  locked([&] { inner_->setNVP2WorkAsDataBuf(name, buffer, length); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2OutputAsDataBuf(const std::string& name,
                                                                      void* buffer,
                                                                      int32_t length) {
  locked([&] { inner_->setNVP2OutputAsDataBuf(name, buffer, length); });
}
void TSimulateAProceduralCallParms_threadsafe::setNVP2ReturnValueAsDataBuf(void* buffer,
                                                                           int32_t length) {
  locked([&] { inner_->setNVP2ReturnValueAsDataBuf(buffer, length); });
}
// Takes the lock for this group of values alone. Calling the three text methods in turn locks
// three times, so the texts may reflect different moments unless the caller brackets them with
// waitForMutex and releaseMutex.
void TSimulateAProceduralCallParms_threadsafe::nvp2InputsToString(std::string& text) {
  locked([&] { inner_->nvp2InputsToString(text); });
}
void TSimulateAProceduralCallParms_threadsafe::nvp2WorkToString(std::string& text) {
  locked([&] { inner_->nvp2WorkToString(text); });
}
void TSimulateAProceduralCallParms_threadsafe::nvp2OutputsToString(std::string& text) {
  locked([&] { inner_->nvp2OutputsToString(text); });
}
// The whole report is produced under one hold, so writes made through this class by other threads
// cannot land in the middle of it.
void TSimulateAProceduralCallParms_threadsafe::getReport(std::string& text) {
  locked([&] { inner_->getReport(text); });
}
// Other users of this class see the record before or after the clearing, not halfway. If the lock
// cannot be had in time, the call raises and nothing has been cleared.
void TSimulateAProceduralCallParms_threadsafe::clearAll() {
  locked([&] { inner_->clearAll(); });
}
// An exception from the inner check passes through to the caller, and the guard releases the mutex
// on the way out.
void TSimulateAProceduralCallParms_threadsafe::validate() {
  locked([&] { inner_->validate(); });
}
