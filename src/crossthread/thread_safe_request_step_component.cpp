/*
 * Lets a worker thread run a request step on the GUI thread and wait for its end. The worker
 * enters through executeRegular or executeSkype. Both lead to executeWithParms, which checks the
 * call, locks the simulator's mutex in the repository, posts the parameter object to this
 * component's window and waits. On the GUI thread WMProceduralCallSimulator takes the message, and
 * startCall and execute lead to doExecute, which makes the step and runs it. The parameter object
 * links the two sides: it brings the inputs over, and an error found in it after the wait is
 * raised on the worker.
 */
#include "crossthread/thread_safe_request_step_component.h"

#include "crossthread/mutex_repository_component.h"
#include "crossthread/mutex_repository_for_main_thread.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/procedural_call_simulator.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_step.h"
#include "requests/request_step_component_base.h"
#include "requests/request_step_constants.h"
#include "requests/request_table.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
constexpr const char* LABEL_EXECUTE_REGULAR = "TThreadSafeRequestStepComponent.executeRegular";
constexpr const char* LABEL_EXECUTE_WITH_PARMS = "TThreadSafeRequestStepComponent.executeWithParms";
constexpr const char* LABEL_EXECUTE = "TThreadSafeRequestStepComponent.doExecute";
constexpr const char* LABEL_DO_EXECUTE =
    "TThreadSafeRequestStepComponent.doExecuteWithNewRequestStep";

// The repository of a validated component; one that has been shut down raises.
IPtr<IMutexRepositoryForMainThread> repositoryOf(TMutexRepositoryComponent* component,
                                                 const char* where) {
  // A null component and a component without a repository end in the same exception, so callers on
  // either thread get a usable reference or none at all.
  IPtr<IMutexRepositoryForMainThread> repository;
  if (component) repository = component->intfMutexRepositoryForMainThread();
  if (!repository)
    throw Exception(std::string("(") + where +
                    ") The main thread mutex repository is no longer available.");
  return repository;
}
}  // namespace

TThreadSafeRequestStepComponent::TThreadSafeRequestStepComponent(TComponent* AOwner)
    : TCustomControl(AOwner) {
  SetMessageHandler(WM_SIMULATE_PROCEDURE_CALL,
                    &TThreadSafeRequestStepComponent::WMProceduralCallSimulator);
  SetMessageHandler(WM_PAINT, &TThreadSafeRequestStepComponent::WMPaint);
  // Reading Handle() creates the window now, on the constructing thread, and CreateWnd then fills
  // window_. Workers can only post once that has happened. The WM_NULL message itself has no
  // effect.
  PostMessage(Handle(), WM_NULL, 0, 0);
}

TThreadSafeRequestStepComponent::~TThreadSafeRequestStepComponent() { window_.store(0); }

void TThreadSafeRequestStepComponent::CreateWnd() {
  TCustomControl::CreateWnd();
  // Workers read this atomic copy instead of calling Handle(), which could create the window on
  // the wrong thread. It is stored after the base call because the handle doesn't exist before.
  window_.store(Handle());
}

void TThreadSafeRequestStepComponent::DestroyWnd() {
  // Cleared before the window is destroyed, so later loads give 0 and not the handle of a window
  // that is gone.
  window_.store(0);
  TCustomControl::DestroyWnd();
}

void TThreadSafeRequestStepComponent::WMPaint(TMessage& message) {
  message.Result = 0;
  hideWhenPaintedAtRunTime(*this);
}

std::string TThreadSafeRequestStepComponent::logName() const {
  return Name().empty() ? std::string(ClassName()) : Name();
}

void TThreadSafeRequestStepComponent::trace(const char* label, const std::string& text) {
  // A component named "stepA" tracing under LABEL_EXECUTE_REGULAR gives
  // "(stepA::TThreadSafeRequestStepComponent.executeRegular) executeRegular".
  const std::string line = "(" + Name() + "::" + label + ") " + text;
  // Looked up for each line, so tracing also works while no manager is set; the line then goes out
  // as a diagnostic message under logName().
  if (IPtr<IManageRequestSteps> manager = findGlobalSkypeRRM())
    manager->postFocusLogLine(line);
  else
    postComponentDiagnosticMessage(line, logName());
}

// ---------------- validations ----------------

void TThreadSafeRequestStepComponent::validateMutexRepository() {
  TComponent* global = getGlobalMutexRepositoryComponent();
  if (!global)
    throw Exception(
        "(TThreadSafeRequestStepComponent.validateMutexRepository)The global mutex repository has "
        "not been set.");
  auto* component = dynamic_cast<TMutexRepositoryComponent*>(global);
  if (!component)
    throw Exception(
        "(TThreadSafeRequestStepComponent.validateMutexRepository)The global mutex repository is "
        "not a TMutexRepositoryComponent component.");
  // Stored only after both checks, so a failed validation leaves the former pointer.
  // executeWithParms validates on each call and thus picks up a replaced global component.
  mutexRepository_.store(component);
}

void TThreadSafeRequestStepComponent::validateSkypeRequestStepManager() {
  // The leading :: selects the free function; without it the name would resolve to this method,
  // which takes no argument. The lookup runs before the lock is taken, so the lock covers the
  // assignment alone.
  IPtr<IManageRequestSteps> manager =
      ::validateSkypeRequestStepManager("TThreadSafeRequestStepComponent");
  std::lock_guard hold(skypeManagerLock_);
  skypeRequestStepManager_ = manager;
}

// ---------------- the worker's side ----------------

void TThreadSafeRequestStepComponent::executeRegular(
    TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    int32_t overrideTimeOutSeconds) {
  trace(LABEL_EXECUTE_REGULAR, "executeRegular");
  if (!parms)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeRegular) The procedural call parameter object is "
        "unassigned.");
  // Must be set before the message is posted: startCall chooses its path by this value and raises
  // when it is still PROCSIM_EXECUTION_TYPE_NONE.
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_REGULAR);
  trace(LABEL_EXECUTE_REGULAR, "Calling executeWithParms().");
  executeWithParms(callerSimulator, parms, overrideTimeOutSeconds);
}

void TThreadSafeRequestStepComponent::executeSkype(TObject* callerSimulator,
                                                   const IPtr<ISimulateAProceduralCallParms>& parms,
                                                   int32_t overrideTimeOutSeconds) {
  // Checked here although executeSkype_internal checks again, so that a missing manager raises at
  // once in the worker, before anything is locked or posted.
  validateSkypeRequestStepManager();
  if (!parms)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeSkype) The procedural call parameter object is "
        "unassigned.");
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_SKYPE);
  executeWithParms(callerSimulator, parms, overrideTimeOutSeconds);
}

void TThreadSafeRequestStepComponent::executeWithParms(
    TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    int32_t overrideTimeOutSeconds) {
  trace(LABEL_EXECUTE_WITH_PARMS, "Validating mutex repository.");
  validateMutexRepository();
  if (!callerSimulator)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) The object passed to us for a "
        "procedural call simulator is unassigned.");
  auto* simulator = dynamic_cast<TProceduralCallSimulator*>(callerSimulator);
  if (!simulator)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) The object passed to us is not a "
        "procedural call simulator.");
  // The main thread would block itself here: it would wait for a message that only its own message
  // loop can dispatch.
  if (isMainThread())
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) This method must only be called from "
        "threads that are not the main thread.  Calling procedural call simulator component name "
        "is: " +
        simulator->Name());
  if (!parms)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) The procedural call parameter object "
        "is unassigned.");
  // The GUI thread reads this pointer back from the parameter object, so the simulator must stay
  // alive until the posted message has been handled.
  parms->setProceduralCallSimulator(simulator);
  parms->setRequestStepComponentName(Name());
  if (overrideTimeOutSeconds < 0)
    throw ERangeError(
        "(TThreadSafeRequestStepComponent.executeWithParms) The override time-out seconds value "
        "can not be negative.");
  // An override other than zero wins. With a component value of 30, an override of 0 gives 30 and
  // an override of 5 gives 5; when both are 0 the call is refused below.
  const int32_t timeOutSeconds =
      overrideTimeOutSeconds != 0 ? overrideTimeOutSeconds : vsi_TimeOutSeconds;
  if (timeOutSeconds == 0)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) The time-out value found in the "
        "thread-safe request step component named (" +
        Name() + ") was zero and so was the override time-out seconds value.");
  parms->setTimeOutSeconds(timeOutSeconds);
  // The record may come back from an earlier call that failed: its error is not this call's.
  parms->setErrorObject(IPtr<IErrorObject>());
  // Runs once the simulator, component name and time-out are filled in, and before the record is
  // shared with the GUI thread.
  parms->validate();

  const std::string resourceID = simulator->getExtendedResourceID().resourceID;
  const std::string callerName = simulator->Name();
  // Used both before the call is posted and after the wait, so the caller gets the same kind of
  // abort at either point.
  auto shuttingDown = [&] {
    return EPCSWorkerThreadAbort(
        LABEL_EXECUTE_WITH_PARMS,
        IPtr<IErrorObject>(new TErrorObject(
            std::string(PROCSIM_SHUTTING_DOWN_MESSAGE) + ": \"" + callerName + "\"",
            PROCSIM_SHUTTING_DOWN, false, false, "", IPtr<IErrorDetailObjectHolder>())));
  };
  // A simulator that is shutting down starts no call that nothing would end.
  if (simulator->isShuttingDown()) throw shuttingDown();
  TMutexRepositoryComponent* repositoryComponent = mutexRepository_.load();
  IPtr<IMutexRepositoryForMainThread> repository =
      repositoryOf(repositoryComponent, LABEL_EXECUTE_WITH_PARMS);

  trace(LABEL_EXECUTE_WITH_PARMS, "Asking the mutex repository to lock our thread.");
  // The lock has to come before the post. Otherwise the GUI thread could finish the call and
  // unlock before there was anything for this worker to wait on.
  repository->lockMyRepositoryMutex(resourceID, callerName);
  trace(LABEL_EXECUTE_WITH_PARMS, "Posting WM_SIMULATE_PROCEDURE_CALL.");
  PostMessageWithUserDataIntf(window_.load(), WM_SIMULATE_PROCEDURE_CALL, POSTED_WPARAM_INTERFACE,
                              parms);
  IPtr<IMutexHolderForRepository> holder;
  repository->getMutexHolder(resourceID, holder);
  if (!holder)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeWithParms) Unable to find a mutex holder object "
        "for the component named(" +
        callerName + ") with Extended Resource ID: " + resourceID);
  trace(LABEL_EXECUTE_WITH_PARMS, "Waiting on our mutex.");
  // The margin comes on top of the time-out that the parameter object carries to the GUI thread.
  // With a time-out of 30 the worker waits 30 plus PCS_WORKER_WAIT_MARGIN_SECONDS, which leaves
  // the GUI side room to end the call first.
  holder->waitForMutexAndRelease(timeOutSeconds + PCS_WORKER_WAIT_MARGIN_SECONDS);
  trace(LABEL_EXECUTE_WITH_PARMS, "Mutex acquired and released.");

  // Asked again because shutdown can begin during the wait. It is tested before the error, so a
  // shutdown is reported as an abort even when the record also holds an error.
  if (simulator->isShuttingDown()) throw shuttingDown();
  IPtr<IErrorObject> errorObject;
  parms->getErrorObject(errorObject);
  if (errorObject)
    throw EAsyncTaskError(
        LABEL_EXECUTE_WITH_PARMS,
        IPtr<IErrorObject>(new TErrorObject(IPtr<IAssociativeArray>(errorObject))));
}

// ---------------- the GUI thread's side ----------------

void TThreadSafeRequestStepComponent::WMProceduralCallSimulator(TMessage& message) {
  const IPtr<ISimulateAProceduralCallParms> parms =
      takePostedInterface<ISimulateAProceduralCallParms>(
          message, WM_SIMULATE_PROCEDURE_CALL,
          "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) Received interface object "
          "was unassigned.",
          "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) Received interface object "
          "was not a procedural call simulator parameters interface.");
  message.Result = 1;
  TObject* object = parms->getProceduralCallSimulator();
  if (!object)
    throw Exception(
        "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) The procedural simulator "
        "parameter is unassigned.");
  auto* simulator = dynamic_cast<TProceduralCallSimulator*>(object);
  if (!simulator)
    throw Exception(
        "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) The procedural simulator "
        "parameter does not contain a procedural call simulator object.");
  const std::string resourceID = simulator->getExtendedResourceID().resourceID;
  if (simulator->isShuttingDown()) {
    // No step for a simulator that is shutting down: its worker is let go at once.
    if (IPtr<IMutexRepositoryForMainThread> repository = getGlobalMainThreadMutexRepository())
      repository->unlockMyRepositoryMutex(resourceID);
    return;
  }
  // A call refused before it has a step keeps its worker waiting until its own time-out, also
  // when an older call of the simulator ends meanwhile.
  const uint64_t stepsBefore = stepsMade_;
  // Everything that can fail between here and the new step is thrown as an exception, so this one
  // handler covers all refusals.
  try {
    startCall(simulator, parms);
  } catch (...) {
    IPtr<IMutexRepositoryForMainThread> repository = getGlobalMainThreadMutexRepository();
    auto* own = dynamic_cast<TMutexRepositoryForMainThread*>(repository.get());
    // An unchanged counter means that no step was made. If it was 7 and execute refuses the call,
    // it is still 7 and the mutex is kept for the refused call. If the step was made and then
    // failed in its execute, the counter is 8 and nothing is done here.
    if (own && stepsMade_ == stepsBefore && !Trim(resourceID).empty())
      own->keepMyRepositoryMutexForRefusedCall(resourceID);
    throw;
  }
}

void TThreadSafeRequestStepComponent::startCall(TProceduralCallSimulator* simulator,
                                                const IPtr<ISimulateAProceduralCallParms>& parms) {
  switch (parms->getExecutionType()) {
    case PROCSIM_EXECUTION_TYPE_NONE:
      throw Exception(
          "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) The execution type was not "
          "set.");
    case PROCSIM_EXECUTION_TYPE_REGULAR: {
      IPtr<IManageRequestSteps> manager;
      // A regular call uses the manager its caller put into the parameter object, while a Skype
      // call uses the global one.
      parms->getIntfManageRequestSteps(manager);
      if (!manager)
        throw Exception(
            "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) The procedural simulator "
            "object does not contain a valid  request step parameter's request step manager "
            "property is unassigned.");
      executeRegular_internal(simulator, parms, manager);
      break;
    }
    case PROCSIM_EXECUTION_TYPE_SKYPE: executeSkype_internal(simulator, parms); break;
    default:
      throw Exception(
          "(TThreadSafeRequestStepComponent.WMProceduralCallSimulator) Invalid execution type.");
  }
}

void TThreadSafeRequestStepComponent::executeRegular_internal(
    TProceduralCallSimulator* simulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    const IPtr<IManageRequestSteps>& manager) {
  // The Skype results handler decides which entry point a component accepts: this path refuses it
  // and executeSkype_internal demands it, so one component can't serve both kinds of call at the
  // same time.
  if (vsi_OnProcessSkypeResults_threadsafe)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeSkype_internal) The Skype process results handler "
        "is assigned for the Request Step component named: " +
        Name() + CRLF + "Use executeSkype() instead.");
  execute(simulator, parms, vsi_KeepAliveForExecuteRegular, manager);
}

void TThreadSafeRequestStepComponent::executeSkype_internal(
    TProceduralCallSimulator* simulator, const IPtr<ISimulateAProceduralCallParms>& parms) {
  // Repeated on the GUI thread, since the global manager may have changed between the worker's
  // check and the arrival of the message.
  validateSkypeRequestStepManager();
  if (!vsi_OnProcessSkypeResults_threadsafe)
    throw Exception(
        "(TThreadSafeRequestStepComponent.executeSkype_internal) The Skype process results handler "
        "is unassigned for the Request Step component named: " +
        Name());
  IPtr<IManageRequestSteps> manager;
  {
    // Copied under the lock and used after its release, so workers in executeSkype aren't held up
    // while the step runs.
    std::lock_guard hold(skypeManagerLock_);
    manager = skypeRequestStepManager_;
  }
  // Keep-alive is fixed to true for Skype calls; vsi_KeepAliveForExecuteRegular has no say here.
  execute(simulator, parms, true, manager);
}

void TThreadSafeRequestStepComponent::execute(TObject* simulatorObject,
                                              const IPtr<ISimulateAProceduralCallParms>& parms,
                                              bool keepAlive,
                                              const IPtr<IManageRequestSteps>& manager) {
  trace(LABEL_EXECUTE, "Top of call.");
  // Throws on each call, so the code after a check can rely on what was checked, such as a
  // simulator that is not null.
  auto refuse = [this](const std::string& text) {
    throw Exception(text + CRLF + " -> For component name: " + Name());
  };
  if (!mutexRepository_.load())
    refuse(
        "(TThreadSafeRequestStepComponent.execute) The main thread mutex repository component is "
        "not assigned.");
  if (!simulatorObject)
    refuse(
        "(TThreadSafeRequestStepComponent.execute) The procedural call simulator object is not "
        "assigned.");
  auto* simulator = dynamic_cast<TProceduralCallSimulator*>(simulatorObject);
  if (!simulator)
    refuse(
        "(TThreadSafeRequestStepComponent.execute) The object passed to us is not a procedural "
        "call simulator.");
  if (Trim(vsi_Description).empty())
    refuse("(TThreadSafeRequestStepComponent.execute) Our description field is empty.");
  if (!manager)
    refuse("(TThreadSafeRequestStepComponent.execute) The Request Result Manager is unassigned.");
  if (isExtendedResourceIDEmpty(simulator->getExtendedResourceID()))
    refuse(
        "(TThreadSafeRequestStepComponent.execute) The procedural call simulator's Extended "
        "Resource ID is empty.");
  // Entries are found by simulator name, so differently named simulators can each have a live step
  // of this component at the same time, while one simulator can have only one.
  doExecute(simulator, *perInstanceData_.findOrAdd(simulator->Name()), parms, keepAlive, manager);
}

void TThreadSafeRequestStepComponent::doExecute(TProceduralCallSimulator* simulator,
                                                TPCSPerInstanceData& entry,
                                                const IPtr<ISimulateAProceduralCallParms>& parms,
                                                bool keepAlive,
                                                const IPtr<IManageRequestSteps>& manager) {
  entry.requestStepManager = manager;
  // A first call passes because the entry has no step yet. A later one passes only when the former
  // step has been deleted; a step that is still alive would otherwise lose its place in the entry.
  if (entry.requestStep && !entry.requestStep->getIsDeleted())
    throw Exception(
        std::string("(TThreadSafeRequestStepComponent.doExecute) You can not re-execute a Request "
                    "Step belonging to a component until it is deleted.") +
        CRLF +
        "The Request Step either has it's keep-alive field set to TRUE and reset() was not called" +
        CRLF +
        "or keep-alive was FALSE and neither processResults() or failureNotification() was "
        "called" +
        CRLF + "which would have triggered a deletion.");
  trace(LABEL_DO_EXECUTE, "Creating new request step.");
  // Each call gets a new GUID as its request ID, which the Skype subscription below also uses. The
  // empty chainlet reference means the step runs on its own.
  IPtr<TRQS2_ThreadSafeRequestStep> step = newRequestStep<TRQS2_ThreadSafeRequestStep>(
      simulator->getExtendedResourceID(), getGlobalRequestTable(), vsi_Description, createGUID(),
      IPtr<IRequestChainlet>(), "COMPONENT", keepAlive, manager, vsi_OnExecuteStep_threadsafe,
      vsi_OnProcessFailure_threadsafe, vsi_OnProcessResults_threadsafe,
      vsi_OnProcessSkypeResults_threadsafe, vsi_OnTimerExtended_threadsafe,
      vsi_OnTimeOutExtended_threadsafe, vsi_OnFinalize_threadsafe,
      repositoryOf(mutexRepository_.load(), LABEL_DO_EXECUTE), parms, this);
  // Recorded before the step is executed, so a second call that arrives while it is running is
  // refused by the check above.
  entry.requestStep = IPtr<IRQS2_ThreadSafeRequestStep>(step);
  // Counted before the subscription and execute, either of which can throw:
  // WMProceduralCallSimulator then sees that the call did get a step.
  ++stepsMade_;
  // Done before execute, so the subscription is already in place for Skype events that the running
  // step causes.
  if (vsi_OnProcessSkypeResults_threadsafe) manager->subscribeToSkypeEvents(step->getRequestID());
  trace(LABEL_DO_EXECUTE, "Calling request step's execute method.");
  step->execute(IPtr<IPostMessageUserData>());
}

void TThreadSafeRequestStepComponent::notifyShutdown() {
  // Drops the entries with their references to steps and managers. The Skype manager is released
  // under its lock because executeSkype can set it from a worker thread.
  perInstanceData_.clear();
  std::lock_guard hold(skypeManagerLock_);
  skypeRequestStepManager_.reset();
}
