/*
 * Carries a call from one worker thread to another by way of the GUI thread. The calling worker
 * enters callFromForeignThread and waits in the own component's executeRegular; that component's
 * execute handler stores the step and starts or wakes this simulator's worker, which ends the call
 * with signalCallFinished, and the results handler then marks it finished. The single slot
 * stepToNotify_ links these stages, so a simulator serves one call at a time. Shut-down raises a
 * flag, releases the worker and waits for it for a limited time.
 */
#include "crossthread/procedural_call_simulator.h"

#include "crossthread/mutex_repository_component.h"
#include "crossthread/mutex_repository_for_main_thread.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "plat/debug_output.h"
#include "requests/finished_procedural_call.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_step.h"
#include "requests/request_step_component_base.h"
#include "requests/request_table.h"
#include "requests/rqs2_call_anonymously.h"
#include "rtl/exception.h"

namespace {
constexpr int32_t PLACEHOLDER_LOCK_TIME_OUT_MS = 3000;
constexpr int32_t WORKER_END_WAIT_SECONDS = 5;
constexpr DWORD WORKER_END_WAIT_SLEEP_MS = 100;
}  // namespace

TProceduralCallSimulator::TProceduralCallSimulator(TComponent* AOwner) : TCustomControl(AOwner) {
  SetMessageHandler(WM_PAINT, &TProceduralCallSimulator::WMPaint);
  newLocalExtendedResourceID(extendedResourceID_);
  ownComponent_ = new TThreadSafeRequestStepComponent(AOwner);
  ownComponent_->vsi_Description = "Call another procedural call simulator object";
  ownComponent_->vsi_OnExecuteStep_threadsafe =
      [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
             const IPtr<IPostMessageUserData>& intf) { OnExecuteStep_threadsafe(step, intf); };
  ownComponent_->vsi_OnProcessResults_threadsafe =
      [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
             const IPtr<IPostMessageUserData>& result,
             bool& finished) { OnProcessResults_threadsafe(step, result, finished); };
  // AOwner may free the component before this simulator goes. The free notification lets
  // Notification clear the pointer, so the destructor does not free it a second time.
  ownComponent_->FreeNotification(this);
}

TProceduralCallSimulator::~TProceduralCallSimulator() {
  // Still set only when the owner has not freed the component yet. The pointer is cleared and the
  // notification removed before Free, so that freeing it does not call back into a simulator being
  // destroyed.
  if (TThreadSafeRequestStepComponent* own = ownComponent_) {
    ownComponent_ = nullptr;
    own->RemoveFreeNotification(this);
    own->Free();
  }
  if (!worker_) return;
  // A worker that still runs refers to this simulator: it is stopped first.
  if (!worker_->Suspended() && !worker_->Finished()) {
    try {
      cleanUp();
    } catch (const Exception& E) {
      OutputDebugString(E.Message);
    }
  }
  // The state is read again because cleanUp may have ended the worker or given up waiting. A
  // finished thread is joined before the delete; a suspended one is not, since it would not end by
  // itself. A running one is not deleted.
  if (worker_->Suspended() || worker_->Finished()) {
    if (!worker_->Suspended()) worker_->WaitFor();
    delete worker_;
  } else {
    OutputDebugString(
        "(TProceduralCallSimulator.Destroy) The worker thread is still running and is "
        "left behind for component named: " +
        Name());
  }
  worker_ = nullptr;
}

void TProceduralCallSimulator::WMPaint(TMessage& message) {
  message.Result = 0;
  hideWhenPaintedAtRunTime(*this);
}

void TProceduralCallSimulator::Loaded() {
  TCustomControl::Loaded();
  if (ownComponent_ && ownComponent_->Name().empty()) ownComponent_->SetName(Name() + "_tsreqstep");
}

void TProceduralCallSimulator::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == ownComponent_) ownComponent_ = nullptr;
}

// ---------------- start and the worker ----------------

void TProceduralCallSimulator::start() {
  validateCURQSForm();
  // The worker is made at the first start and kept until the destructor. It is not replaced, so
  // once it has left its loop each later start throws.
  if (!worker_) {
    worker_ = new TPCSWorkerThread(this, OnThreadExecute);
    worker_->SetOnTerminate([](TThread*) {});
  }
  if (worker_->exited())
    throw Exception(
        "(TProceduralCallSimulator.start) The worker thread has exited it's execute loop.");
  bool needPlaceholder;
  {
    // The lock covers only the test: makePlaceholderStep takes the same lock, and one thread can
    // not lock a std::mutex twice.
    std::lock_guard hold(lock_);
    // A callable simulator started without a caller gets a step of its own, so that getPendingCall
    // has something to give its work procedure.
    needPlaceholder = vsi_DoNotCallMe && !stepToNotify_;
  }
  if (needPlaceholder) makePlaceholderStep();
  if (worker_->Suspended())
    worker_->startThread();
  else
    worker_->wake();
}

// The step is kept in two places: in stepToNotify_ for the worker, where signalCallFinished
// empties it, and in ownPlaceholder_, so that cleanUp can still find it afterwards.
void TProceduralCallSimulator::makePlaceholderStep() {
  validateSkypeRequestStepManager();
  IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
      extendedResourceID_, PLACEHOLDER_LOCK_TIME_OUT_MS, requestStepManager_));
  IPtr<IManageRequestSteps> manager;
  parms->getIntfManageRequestSteps(manager);
  IPtr<TRQS2_DoNotCallMe> step = newRequestStep<TRQS2_DoNotCallMe>(
      extendedResourceID_, getGlobalRequestTable(),
      "Self created procedural call simulator parameters object for : " + Name(), createGUID(),
      IPtr<IRequestChainlet>(), "GENERIC", true, manager, parms, Name());
  ownPlaceholder_ = IPtr<IRequestStep>(step);
  std::lock_guard hold(lock_);
  stepToNotify_ = IPtr<IRQS2_IHaveAProceduralCallParms>(step);
}

void TProceduralCallSimulator::terminateWorkerThread() {
  if (!worker_) return;
  // Terminate comes before the wake: a worker woken first could miss the request and go back to
  // waiting.
  worker_->Terminate();
  worker_->wake();
}

// ---------------- the step to notify ----------------

void TProceduralCallSimulator::signalCallFinished() {
  std::lock_guard hold(lock_);
  if (!stepToNotify_) return;
  // The slot is emptied before the result is sent, so a second signal for the same call finds
  // nothing and sends nothing.
  IPtr<IRQS2_IHaveAProceduralCallParms> step = std::move(stepToNotify_);
  stepToNotify_.reset();
  step->sendResult(IPtr<IPostMessageUserData>(new TFinishedMySimulatedProceduralCall(this)));
}

void TProceduralCallSimulator::getPendingCall(IPtr<IRQS2_IHaveAProceduralCallParms>& step) {
  std::lock_guard hold(lock_);
  step = stepToNotify_;
}

void TProceduralCallSimulator::setIntfRequestStepToNotify(
    const IPtr<IRQS2_IHaveAProceduralCallParms>& step) {
  std::lock_guard hold(lock_);
  // Busy is tested before null, so a null step passed during a call gets the busy error. The slot
  // is emptied by signalCallFinished, by a refused start in the execute handler and by cleanUp.
  if (stepToNotify_)
    throw Exception(
        "(TProceduralCallSimulator.setIntfRequestStepToNotify) The request step to notify property "
        "is currently assigned. TProceduralCallSimulator is not currently a shareable object (not "
        "multi-use).");
  if (!step)
    throw Exception(
        "(TProceduralCallSimulator.setIntfRequestStepToNotify) The request step to notify "
        "parameter is unassigned.");
  stepToNotify_ = step;
}

// ---------------- calls ----------------

void TProceduralCallSimulator::callFromForeignThread(
    const IPtr<IRQS2_IHaveAProceduralCallParms>& step) {
  if (!isMainThread())
    throw Exception(
        "(TProceduralCallSimulator.callFromForeignThread) This method must only be called from the "
        "Main VCL thread.");
  // The step must be in the slot before start: with an empty slot, start would make a placeholder
  // for a callable simulator.
  setIntfRequestStepToNotify(step);
  start();
}

void TProceduralCallSimulator::callFromForeignThread(
    TProceduralCallSimulator* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    int32_t overrideTimeOutSeconds) {
  validateCallability();
  // The calling thread waits for the end of the call, while the handlers that start and finish it
  // run on the main thread. Called from there, it would block the thread it depends on.
  if (isMainThread())
    throw Exception(
        "(TProceduralCallSimulator.callFromForeignThread) This method must only be called from "
        "threads that are not the main thread.");
  if (!parms)
    throw Exception(
        "(TProceduralCallSimulator.callFromForeignThread) The procedural call parameter object is "
        "unassigned.");
  IPtr<IManageRequestSteps> manager;
  parms->getIntfManageRequestSteps(manager);
  if (!manager)
    throw Exception(
        "(TProceduralCallSimulator.callFromForeignThread) The procedural call parameter object's "
        "request step manager property is unassigned.");
  ownComponent_->executeRegular(callerSimulator, parms, overrideTimeOutSeconds);
}

// The flag reads the other way round: True marks a simulator that other simulators may call, False
// a looping thread that refuses calls.
void TProceduralCallSimulator::validateCallability() {
  if (!vsi_DoNotCallMe)
    throw Exception(
        "(TProceduralCallSimulator.validateCallability) This procedural call simulator is actually "
        "a looping thread.  Call and return behavior is not supported.");
}

void TProceduralCallSimulator::validateCURQSForm() {
  TComponent* form = getGlobalCURQSForm();
  if (!form)
    throw Exception(
        "(TProceduralCallSimulator.validateCURQSForm) The global CURQS form has not been set.");
  IPtr<ICURQSForm> intf;
  if (!Supports<ICURQSForm>(static_cast<IInterface*>(form), intf))
    throw Exception(
        "(TProceduralCallSimulator.validateCURQSForm) The global CURQS form does not support the "
        "CURQS form interface.");
  intfCURQSForm_ = intf;
}

void TProceduralCallSimulator::validateSkypeRequestStepManager() {
  requestStepManager_ = ::validateSkypeRequestStepManager("TProceduralCallSimulator");
}

// ---------------- the own component's handlers ----------------

void TProceduralCallSimulator::OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  IPtr<IRQS2_IHaveAProceduralCallParms> call(step);
  // Stays outside the try block: when it throws because another call is pending, that call's step
  // must remain in the slot.
  setIntfRequestStepToNotify(call);
  try {
    start();
  } catch (...) {
    // A refused start leaves the simulator free for the next call.
    std::lock_guard hold(lock_);
    // The lock was free during start, so the slot may have changed; only this call's own step is
    // removed.
    if (stepToNotify_.get() == call.get()) stepToNotify_.reset();
    throw;
  }
}

// Only the kind of result that signalCallFinished sends ends the call. Null or another kind of
// object throws and leaves finished as it was.
void TProceduralCallSimulator::OnProcessResults_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>&,
                                                           const IPtr<IPostMessageUserData>& result,
                                                           bool& finished) {
  if (!result)
    throw Exception(
        "(TProceduralCallSimulator.OnProcessResults_threadsafe) The received interface object was "
        "unassigned.");
  if (!Supports<IFinishedMySimulatedProceduralCall>(result.get()))
    throw Exception(
        "(TProceduralCallSimulator.OnProcessResults_threadsafe) The received interface object did "
        "not support IFinishedMySimulatedProceduralCall.");
  finished = true;
}

// ---------------- shut-down ----------------

void TProceduralCallSimulator::cleanUp() {
  OutputDebugString("(TProceduralCallSimulator.cleanUp) called for component named: " + Name());
  // Raised before the worker is released, because a worker that woke and still read false could
  // carry on.
  shuttingDown_.store(true);
  OutputDebugString("(TProceduralCallSimulator.cleanUp) MAIN CLEAN-UP CALL DISABLED: " + Name());
  // A failed wait is only noted here and thrown at the end, so that the references, the slot and
  // the placeholder are dropped either way. The destructor may run cleanUp again, and then finds
  // them empty.
  bool ended = true;
  if (worker_) {
    unblockOwnWorker();
    // A worker that has already ended has run its termination handler, which the wait watches.
    if (worker_->Finished())
      worker_->WaitFor();
    else
      ended = waitForThreadToTerminate(worker_, WORKER_END_WAIT_SECONDS, WORKER_END_WAIT_SLEEP_MS);
  }
  intfCURQSForm_.reset();
  {
    std::lock_guard hold(lock_);
    stepToNotify_.reset();
  }
  // Left in the request table, the placeholder and its parameters (which hold each other) would
  // outlive the program.
  if (const IPtr<IRequestStep> placeholder = std::move(ownPlaceholder_);
      placeholder && !placeholder->getIsDeleted()) {
    try {
      getGlobalRequestTable()->delete_(placeholder->getRequestID());
    } catch (...) {
      // Shutting down: the step is out of the table or broken either way.
    }
  }
  if (!ended)
    throw Exception(
        "(TProceduralCallSimulator.Destroy) Waited for worker thread to quit without success.");
}

void TProceduralCallSimulator::unblockOwnWorker() {
  // The worker may be waiting on its mutex for a step that has not ended: it wakes, finds the
  // simulator shutting down and leaves. A call it starts from now on is refused before the wait.
  // A call refused on the GUI thread is let go too.
  IPtr<IMutexRepositoryForMainThread> repository = getGlobalMainThreadMutexRepository();
  if (auto* own = dynamic_cast<TMutexRepositoryForMainThread*>(repository.get()))
    own->unlockMyRepositoryMutexCompletely(extendedResourceID_.resourceID);
  else if (repository)
    repository->unlockMyRepositoryMutex(extendedResourceID_.resourceID);
  if (worker_) worker_->wake();
}
