#pragma once
// TVSI_StateMachine: a component that sequences asynchronous work as steps (its child
// TVSI_StateMachineStep controls). One run of the machine is one request step of kind
// TRQS2_StateMachine: the machine makes it, posts it a bookmark (1211) for each step to execute,
// and routes what the step delivers (results, failures, ticks, time-outs) to the active step's
// handlers; the step posts the completion (1212) to the machine's window, which raises
// vsi_OnCompleted and tells the notify window. A form sets it up in code: properties, steps
// (parented to the machine) and handlers (std::function members named as the events).
//
// GUI thread only, except callFromForeignThread (worker threads only). It never executes a step
// synchronously from a step change (always through 1211), and never lets a result reach a step
// that has not yet executed in the current run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/messages.h"
#include "plat/types.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_interfaces.h"
#include "requests/rqs2_state_machine.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/state_machine_bookmark.h"
#include "requests/state_machine_for_request_step.h"
#include "requests/state_machine_step_result.h"
#include "requests/state_machine_thread_safe_hook.h"
#include "requests/vsi_state_machine_step.h"
#include "requests/vsi_state_machine_step_list.h"
#include "requests/waiting_for_condition_msgs_mgr.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/variant.h"
#include "transport/simple_results.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/memo.h"

class TDataLogger;
class TJvVigenereCipher;
class TJvWizard;
class TRegExprHolder;
class TVSI_StateMachineController;

// The variable under which a controller hands a run its payload.
inline constexpr const char* STATEMACHCONT_INPUT_VARNAME = "STATEMACHCONT_INPUT_VARNAME";

// Execution styles of a run.
inline constexpr int32_t STATE_MACHINE_EXECUTION_STYLE_NONE = 0;
inline constexpr int32_t STATE_MACHINE_EXECUTION_STYLE_REGULAR = 1;
inline constexpr int32_t STATE_MACHINE_EXECUTION_STYLE_SKYPE = 2;

// Events of a machine. Sender is the machine.
using TStateMachineActiveStepChangedEvent =
    std::function<void(TObject* Sender, TVSI_StateMachineStep* FromStep)>;
using TStateMachinePaintEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect& ARect)>;
using TStateMachineCompletedEvent = std::function<void(
    TObject* Sender, bool bErrorOccurred, TStateMachineStepStatus theResultStatus,
    const IPtr<IPostMessageUserData>& intf, const IPtr<IErrorObject>& intfErrorObject)>;
using TStateMachinePreProcessResultsEvent = std::function<IPtr<IStateMachineStepResult>(
    TObject* Sender, const IPtr<IPostMessageUserData>& intf)>;
using TStateMachinePreProcessProgOrNotifyMsgEvent = std::function<IPtr<IStateMachineStepResult>(
    TObject* Sender, const IPtr<IProgressOrNotificationMessage>& intfProgOrNotifyMsg)>;
using TStateMachinePreProcessFailureEvent = std::function<void(
    TObject* Sender, const IPtr<IErrorObject>& intfErrorObject, bool& bPassErrorOnToActiveStep)>;
using TStateMachineBgExceptionEvent =
    std::function<void(TObject* Sender, const Exception& E, bool& bRaiseException)>;
using TStateMachineVanityTimerEvent =
    std::function<void(TObject* Sender, bool bIsTimeOutCountingDown, int32_t remainingSeconds)>;
// The error callback of the step-handler helpers: message and exception class name.
using TStateMachineErrorCallback =
    std::function<void(const std::string& errorMessage, const std::string& exceptionClassName)>;

class TVSI_StateMachine : public TCustomControl,
                          public TStateMachineForRequestStep,
                          public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TVSI_StateMachine, TCustomControl)
  // At run time makes the cipher (pipe key), the thread-safe component (when a factory is
  // installed), the variable store and the postponed list.
  explicit TVSI_StateMachine(TComponent* AOwner);
  // Frees the step list (the steps leave it), closes the trace file.
  ~TVSI_StateMachine() override;

  // --- published properties ---
  // Index of the active step, -1 when none. Writing selects the step at that index, or none out
  // of range (a run-time step change, see setActiveStep).
  int32_t stepIndex() const { return activeStepIndex(); }
  void setStepIndex(int32_t value) { setActiveStepIndex(value); }
  int32_t activeStepIndex() const;
  void setActiveStepIndex(int32_t value);
  TVSI_StateMachineStep* activeStep() const { return activeStep_; }
  // Ignored while loading; otherwise a run-time step change (doChangeActiveStep_runtime).
  void setActiveStep(TVSI_StateMachineStep* step);
  // Raise without active step.
  int32_t activeStepTimeoutSeconds() const;
  std::string activeStepAbout() const;
  TCustomMemo* memoLog() const { return memoLog_; }
  virtual void setMemoLog(TCustomMemo* memo);
  // Lines kept in memoLog; 0 or less means 1000.
  int32_t maxMemoLogLines = 0;
  // Required to execute: the description of the run's request step.
  std::string vsi_Description;
  // Overall time-out of a run (0: none), counted afresh from each step execution.
  int32_t vsi_TimeOutSeconds = 0;
  // The wizard this machine serves; its interior pages carry no time-out in this model.
  TJvWizard* vsi_WizardExtended = nullptr;
  // Write the trace file; read when loading ends (the file is opened then).
  bool vsi_Trace = false;
  // Trace only the first result after each step execution.
  bool vsi_TraceFiltered = false;
  // Add a call-stack listing to each trace event.
  bool vsi_TraceStackChangeActiveStep = false;
  // Results that arrive during a step change go to the previous step instead of being dropped.
  bool vsi_ProcessResultsDuringStepChange = false;
  // The controller that claimed this machine (nullptr: none).
  TVSI_StateMachineController* stateMachineController() const { return stateMachineController_; }
  // The controller claims the machine: from then on runs are accepted only with the
  // controller's window as notify window. nullptr releases it (a controller that goes first
  // must do so).
  void setStateMachineController(TVSI_StateMachineController* controller, HWND controllerWindow);
  HWND stateMachineControllerWindow() const { return controllerWindow_; }

  // --- published events ---
  TStateMachineActiveStepChangedEvent vsi_OnActiveStepChanged;
  TStateMachinePaintEvent vsi_OnPaintStateMachine;  // never raised
  TNotifyEvent vsi_OnFinalization;
  TStateMachineCompletedEvent vsi_OnCompleted;
  TNotifyEvent vsi_OnInitialize;
  TStateMachinePreProcessResultsEvent vsi_OnPreProcessResults;
  TStateMachinePreProcessProgOrNotifyMsgEvent vsi_OnPreProcessProgOrNotifyMsg;
  TStateMachinePreProcessFailureEvent vsi_OnPreProcessFailure;
  TStateMachineBgExceptionEvent vsi_OnBgException;
  TStateMachineVanityTimerEvent vsi_OnVanityTimer;

  // --- running ---
  void executeRegular(const IPtr<IManageRequestSteps>& requestResultManager, HWND notifyHandle,
                      bool bFailCurrentRequest, const TExtendedResourceID& extendedResourceID);
  void executeRegular(const IPtr<IManageRequestSteps>& requestResultManager,
                      const TExtendedResourceID& extendedResourceID, bool bFailCurrentRequest);
  // Under the global Skype request step manager.
  void executeSkype(const TExtendedResourceID& extendedResourceID, bool bFailCurrentRequest,
                    HWND notifyHandle);
  // Runs the child with the payload in its input variable; what it reports through its
  // requester socket comes back to this run as a result.
  void callChildStateMachine_regular(TVSI_StateMachine* childStateMachine,
                                     const IPtr<IManageRequestSteps>& requestResultManager,
                                     const IPtr<IPostMessageUserData>& payload,
                                     bool bFailCurrentRequest,
                                     const TExtendedResourceID& extendedResourceID);
  // Worker threads only: runs the machine on the GUI thread through the thread-safe component
  // and returns when the run has ended.
  void callFromForeignThread(TObject* callerSimulator,
                             const IPtr<ISimulateAProceduralCallParms>& parms,
                             int32_t overrideTimeOutSeconds = 0);
  // The thread-safe component's handlers.
  void OnExecuteStep_threadsafe(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                                const IPtr<IPostMessageUserData>& intf);
  void OnProcessResults_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
      const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished);

  // Makes the next enabled step after the active one active; none left raises.
  void nextStep();
  // The first step found from startIndex in direction (+1/-1); none past either end at run time.
  TVSI_StateMachineStep* findNextStep(int32_t startIndex, int32_t direction, bool checkEnabled);
  // True while the run's request step exists and is not deleted.
  bool isBusy();
  std::string getCurrentRequestID();
  IPtr<IRQS2_StateMachine> getIntfRequestStep() const { return currentRequestStep_; }
  int32_t getStepCount() const { return steps_.count(); }
  TVSI_StateMachineStep* getStep(int32_t index) const { return steps_.at(index); }
  // The run ends successfully with the result (may be nil), or fails, when a live run exists.
  void triggerSuccess(const IPtr<IPostMessageUserData>& result);
  void triggerFailureNotification(const IPtr<IErrorObject>& errorObject);
  // The next tick times the live run out.
  void expireTimeOut();

  // --- variable store (not thread-safe) ---
  Variant getVariable(const std::string& name);
  void setInitializeVariable(const std::string& name, const Variant& value);
  bool variableExists(const std::string& name);
  // The controller's payload; nil when the variable is Null.
  IPtr<IPostMessageUserData> getInputVarFromStateMachController();

  // Remembers the thread-safe step that runs this machine; one already remembered raises.
  void setIntfThreadSafeRequestStep(const IPtr<IRQS2_ThreadSafeRequestStep>& step);
  IPtr<IRQS2_ThreadSafeRequestStep> getIntfThreadSafeRequestStep() const {
    return threadSafeRequestStep_;
  }
  // The active step's manager (nil without active step) and whether its list has entries.
  IPtr<IWaitingForConditionMsgsMgr> getWaitingForConditionMsgsMgr();
  bool isWaitingForConditions();
  // True when intf is the easy tiny-socket interface of the current request step.
  bool isOurEasyTinySocketInterface(const IPtr<IInterface>& intf);
  // The requester's socket interface of a child run (nil otherwise).
  IPtr<ITinySocketEasyInterface_direct> getRequesterSocket() const { return requesterSocket_; }

  // --- step-handler helpers ---
  // An error object: callback, sent through the requester socket, bErrorOccurred; else nextStep.
  void checkSimpleResult(const IPtr<IAssociativeArray>& result, bool& bErrorOccurred,
                         const TStateMachineErrorCallback& errorCallback);
  // A custom command job that timed out or reported an error raises; another one: nextStep.
  void checkCustomCommandJobResult(const std::string& prefix,
                                   const IPtr<IPostMessageUserData>& result);
  void returnErrorToRequesterAndFinish(const Exception& E,
                                       const TStateMachineErrorCallback& errorCallback);
  // Step results named "PreProcessResults" for vsi_OnPreProcessResults handlers.
  IPtr<IStateMachineStepResult> buildPreProcessResults_stepresult(TStateMachineStepStatus status);
  IPtr<IStateMachineStepResult> buildPreProcessResults_stepresult(
      const IPtr<IErrorObject>& errorObject);

  // --- trace and memo log ---
  void traceOutput(const std::string& line);
  void addMemoLogLine(const std::string& text);
  void traceEvent(const std::string& text, const std::string& eventName);
  void traceStepEvent(const std::string& eventName, TVSI_StateMachineStep* step,
                      const std::string& errorDetails = "");
  void traceResultReceived(const IPtr<IPostMessageUserData>& result, TVSI_StateMachineStep* step);
  void traceErrorObject(const IPtr<IInterface>& object);
  void traceStepResult(const IPtr<IStateMachineStepResult>& stepResult);
  // The trace file's name: owner + "-" + class name + "-" + machine name + "-trace.log".
  std::string traceFileName() const;
  TDataLogger* traceLogger() const { return traceLogger_.get(); }

  // --- life ---
  // Switches tracing off and releases what the run holds; then each step's cleanUp.
  virtual void cleanUp();
  void notifyShutdown() override { cleanUp(); }
  // The run's request step is being deleted.
  virtual void finalize(bool bFailureNotification) override;
  // finalize, unless the step is one that an execute with bFailCurrentRequest replaced.
  void finalizeRequestStep(const std::string& requestID, bool bFailureNotification) override;

  // Auxiliary debug text, appended to exception messages by the run's request step.
  std::string auxDebugInfo = "(none)";
  TVSI_StateMachineStep* previousStep() const { return previousStep_; }
  TVSI_StateMachineStep* lastExecutedStep() const { return lastExecutedStep_; }
  int32_t executionStyle() const { return executionStyle_; }
  HWND notifyHandle() const { return notifyHandle_; }

  // --- step list (steps call these) ---
  void InsertStep(TVSI_StateMachineStep* step);
  // When it was the active step, the next one in forward order becomes active (none at the end).
  void RemoveStep(TVSI_StateMachineStep* step);
  TVSI_StateMachineStepList& steps() { return steps_; }

  // --- TStateMachineForRequestStep ---
  std::string getStateMachineName() override { return Name(); }
  std::string getAuxDebugInfo() override { return auxDebugInfo; }
  TStateMachineStepForRequestStep* getActiveStep() override { return activeStep_; }
  HWND getStateMachineWindow() override { return Handle(); }
  void setRequestStepWindow(HWND window) override { requestStepWindow_ = window; }
  void warningLog(const std::string& text) override;
  IPtr<IStateMachineBookmark> newStateMachineBookmark() override;
  void reset() override;
  IPtr<IStateMachineStepResult> smExecute() override;
  IPtr<IStateMachineStepResult> smProcessResults(const IPtr<IPostMessageUserData>& result) override;
  void processFailure(const IPtr<IErrorObject>& errorObject) override;
  IPtr<IStateMachineStepResult> OnTimer() override;
  IPtr<IStateMachineStepResult> TimeOut() override;
  void OnBgException(const Exception& E, bool& bRaise) override;
  void notifyThreadSafeRequestStep(const IPtr<IPostMessageUserData>& completion) override;

  // Called by the steps while they run.
  void setLastExecutedStep(TVSI_StateMachineStep* step) { lastExecutedStep_ = step; }

 protected:
  // Names the thread-safe component, opens the trace file when vsi_Trace is set, sorts the steps.
  void Loaded() override;
  // Message 1212 on the machine's window.
  void WMStateMachineCompleted(TMessage& Message);
  // Checks and set-up of a run, then the first step's execution (through 1211).
  virtual void execute(const IPtr<IManageRequestSteps>& requestResultManager, HWND notifyHandle,
                       bool bFailCurrentRequest, const TExtendedResourceID& extendedResourceID,
                       int32_t executionStyle);
  void doChangeActiveStep_runtime(TVSI_StateMachineStep* step);
  void triggerStepExecution();

 private:
  void doExecute(const IPtr<IManageRequestSteps>& requestResultManager, HWND notifyHandle,
                 bool bFailCurrentRequest, const TExtendedResourceID& extendedResourceID,
                 int32_t executionStyle);
  IPtr<IStateMachineStepResult> defaultStateMachineResult(
      const IPtr<IStateMachineStepResult>& stepResult);
  void doPendingStepChange();
  bool liveRequestStep();
  void replayPostponedResults();
  IPtr<IPostMessageUserData> decodePipeMessage(const IPtr<IPostMessageUserData>& result);
  void routeResult(const IPtr<IPostMessageUserData>& result,
                   IPtr<IStateMachineStepResult>& stepResult);
  void traceLine(const std::string& text);
  void sendErrorToRequester(const IPtr<IErrorObject>& errorObject);
  void openTraceFile();
  void endLiveRunForDestruction() noexcept;

  TVSI_StateMachineStepList steps_;
  TVSI_StateMachineStep* activeStep_ = nullptr;
  TCustomMemo* memoLog_ = nullptr;
  TVSI_StateMachineController* stateMachineController_ = nullptr;
  HWND controllerWindow_ = 0;

  // Run-time state.
  IPtr<IRQS2_StateMachine> currentRequestStep_;
  IPtr<IManageRequestSteps> requestResultManager_;
  IPtr<IManageRequestSteps> skypeRequestStepManager_;
  int32_t executionStyle_ = STATE_MACHINE_EXECUTION_STYLE_NONE;
  TExtendedResourceID extendedResourceID_;
  HWND notifyHandle_ = 0;
  IPtr<ISimulateAProceduralCallParms> proceduralCallParms_;
  IPtr<IRQS2_ThreadSafeRequestStep> threadSafeRequestStep_;
  IPtr<ITinySocketEasyInterface_direct> requesterSocket_;
  IPtr<IAssociativeArray> variables_;
  std::vector<IPtr<IPostMessageUserData>> postponedResults_;
  IPtr<IStateMachineBookmark> lastBookmark_;
  TVSI_StateMachineStep* previousStep_ = nullptr;
  TVSI_StateMachineStep* lastExecutedStep_ = nullptr;
  TVSI_StateMachineStep* pendingStepChange_ = nullptr;
  HWND requestStepWindow_ = 0;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TStateMachineThreadSafeComponent* threadSafeComponent_ = nullptr;  // owned as a component

  // Flags of a run.
  bool busy_ = false;
  bool stepChange_ = false;
  bool inExecute_ = false;
  bool premature_ = false;
  bool resetting_ = false;
  bool firstResultAfterExecute_ = false;

  // Trace.
  std::unique_ptr<TDataLogger> traceLogger_;
  IPtr<TRegExprHolder> stepNameRegex_;
};
