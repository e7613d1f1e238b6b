#pragma once
// TVSI_StateMachineStep: one step of a state machine, a child control of its machine. A form
// binds the step's handlers (std::function members named as the events); the machine calls them
// for the run's execution, results, failures, ticks and time-out while the step is active, and
// turns what they return into step results.
//
// GUI thread only. A step never runs its handlers on its own: only its machine does, and only
// while it is the machine's active step (or the previous one during a step change).
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "requests/state_machine_for_request_step.h"
#include "requests/state_machine_step_result.h"
#include "requests/waiting_for_condition_msgs_mgr.h"
#include "rtl/interfaces.h"
#include "transport/simple_results.h"
#include "transport/skype_interfaces.h"
#include "vcl/controls.h"

class TVSI_StateMachine;

// Handlers of a step. Sender is the step. The result handlers get the status preset to In
// Progress and the two objects to nil; what they leave there becomes the step result.
using TStateMachineStepExecuteEvent = std::function<IPtr<IStateMachineStepResult>(TObject* Sender)>;
using TStateMachineStepProcessResultsEvent = std::function<void(
    TObject* Sender, const IPtr<IPostMessageUserData>& intf,
    TStateMachineStepStatus& theStepResultStatus, IPtr<IPostMessageUserData>& intfExtraResultInfo,
    IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachineStepProgOrNotifyMsgEvent = std::function<void(
    TObject* Sender, const IPtr<IProgressOrNotificationMessage>& intfProgOrNotifymsg,
    TStateMachineStepStatus& theStepResultStatus, IPtr<IPostMessageUserData>& intfExtraResultInfo,
    IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachineStepProcessSkypeResultsEvent = std::function<void(
    TObject* Sender, const IPtr<ISkypeEvent>& intfSkypeEvent,
    TStateMachineStepStatus& theStepResultStatus, IPtr<IPostMessageUserData>& intfExtraResultInfo,
    IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachineStepProcessSimpleResultsEvent = std::function<void(
    TObject* Sender, const IPtr<IAssociativeArray>& intfSimpleResult,
    TStateMachineStepStatus& theStepResultStatus, IPtr<IPostMessageUserData>& intfExtraResultInfo,
    IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachineStepSkypeErrorEvent = std::function<void(
    TObject* Sender, const IPtr<ISKD_SkypeError>& intfSkypeError, bool& bRaiseException)>;
using TStateMachineStepProcessFailureEvent =
    std::function<void(TObject* Sender, const IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachineStepTimerEvent = std::function<IPtr<IStateMachineStepResult>(TObject* Sender)>;
using TStateMachineStepTimeOutEvent =
    std::function<IPtr<IStateMachineStepResult>(TObject* Sender, bool& bRaiseException)>;

class TVSI_StateMachineStep : public TCustomControl, public TStateMachineStepForRequestStep {
 public:
  RTL_CLASS_NAME(TVSI_StateMachineStep, TCustomControl)
  // Makes its waiting-for-condition manager.
  explicit TVSI_StateMachineStep(TComponent* AOwner);
  // Leaves its machine and calls OnDeactivate.
  ~TVSI_StateMachineStep() override;

  // --- published events, in their designed order ---
  TStateMachineStepExecuteEvent OnExecute;
  TStateMachineStepProcessResultsEvent OnProcessResults;
  TStateMachineStepProgOrNotifyMsgEvent OnProgOrNotifyMsg;
  TStateMachineStepProcessFailureEvent OnProcessFailure;
  TStateMachineStepSkypeErrorEvent OnSkypeError;
  TStateMachineStepTimerEvent OnTimer;
  TStateMachineStepTimeOutEvent OnTimeOut;
  TStateMachineStepProcessSkypeResultsEvent OnProcessSkypeResults;
  TStateMachineStepProcessSimpleResultsEvent OnProcessSimpleResults;
  TNotifyEvent OnDeactivate;

  // --- published properties ---
  // Position in the machine's step list, -1 without machine. Writing 0 <= value < step count
  // moves the step there; other values are ignored. While the machine loads, the written value
  // is kept as the form's order (the machine sorts by it when loading ends).
  int32_t stepIndex() const;
  void setStepIndex(int32_t value);
  // 0: no step time-out.
  int32_t timeoutSeconds = 0;
  std::string description;
  bool isSocketErrorHandledByStep = false;

  // --- run-time state ---
  TVSI_StateMachine* stateMachine() const { return stateMachine_; }
  // Leaves the old machine's list (RemoveStep) and joins the new one's (InsertStep).
  void setStateMachine(TVSI_StateMachine* machine);
  IPtr<IWaitingForConditionMsgsMgr> getWaitingForConditionMsgsMgr() const {
    return waitingForConditionMsgsMgr_;
  }
  int32_t executionCount() const { return executionCount_; }
  void resetExecutionCount() { executionCount_ = 0; }
  // Appended to exception messages by the run's request step; "(none)" by default.
  std::string auxDebugInfo = "(none)";

  // --- operations ---
  // machine name + "." + step name + ": " + description.
  std::string about();
  // Refuses a step whose only handler is OnTimeOut with timeoutSeconds <= 0, and a step
  // without any of the handlers a run calls.
  void validate();
  // A Succeeded result with the extra result, or a Failed one from the error object.
  IPtr<IStateMachineStepResult> buildStepResult(const IPtr<IPostMessageUserData>& result);
  IPtr<IStateMachineStepResult> buildStepResult(const IPtr<IErrorObject>& errorObject);
  // The run ends from this step (traced), through the machine's live request step.
  void triggerSuccess(const IPtr<IPostMessageUserData>& result);
  void triggerFailureNotification(const IPtr<IErrorObject>& errorObject);
  // Releases the waiting-for-condition manager.
  virtual void cleanUp();

  // --- what the machine calls on its active step ---
  // Validates, becomes the last executed step, counts and calls OnExecute (In Progress without).
  IPtr<IStateMachineStepResult> doExecute();
  // Routes one result to the matching handler.
  IPtr<IStateMachineStepResult> doProcessResults(const IPtr<IPostMessageUserData>& intf);
  void doProcessFailure(const IPtr<IErrorObject>& errorObject);
  IPtr<IStateMachineStepResult> doOnTimer();
  // OnTimeOut may return a result and clear bRaiseException; else ETimeOut.
  IPtr<IStateMachineStepResult> doTimeOut();

  // --- TStateMachineStepForRequestStep ---
  std::string getStepName() override { return Name(); }
  std::string getDescription() override { return description; }
  std::string getAuxDebugInfo() override { return auxDebugInfo; }
  bool hasOnTimer() override { return bool(OnTimer); }
  int32_t getTimeoutSeconds() override { return timeoutSeconds; }

  // A step whose parent becomes a machine attaches itself to it.
  void SetParent(TWinControl* AParent) override;

  // The stored form order (see setStepIndex), used by the machine's sort.
  int32_t loadedStepIndex() const { return loadedStepIndex_; }

 private:
  friend class TVSI_StateMachineStepList;
  std::string machineName() const;
  IPtr<IStateMachineStepResult> outcome(TStateMachineStepStatus status,
                                        const IPtr<IPostMessageUserData>& extra,
                                        const IPtr<IErrorObject>& errorObject);

  TVSI_StateMachine* stateMachine_ = nullptr;  // not owned
  IPtr<IWaitingForConditionMsgsMgr> waitingForConditionMsgsMgr_;
  int32_t executionCount_ = 0;
  int32_t loadedStepIndex_ = 0;
};

// A step of a form's design: owned by owner, named, placed on the machine at that index, with
// its time-out (0: none) and description. Call it between the machine's BeginLoading and
// EndLoading, as the form's loading does.
TVSI_StateMachineStep* newStateMachineStep(TComponent* owner, TVSI_StateMachine* machine,
                                           const std::string& name, int32_t index,
                                           int32_t timeoutSeconds, const std::string& description);
