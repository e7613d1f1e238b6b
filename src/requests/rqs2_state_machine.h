#pragma once
// TRQS2_StateMachine: the request step of one run of a state machine. It owns a hidden window
// that receives the machine's bookmarks (1211) and executes the active step for each, hands
// results, failures, one-second ticks and time-outs to the machine, and ends the run on a
// Succeeded or Failed step result by posting the completion (1212) to the machine's window
// before it finishes or fails; a failure from outside (its chainlet failed) completes the run
// too. The completion's payload is the final step result, the result given to triggerSuccess, a
// bare TStateMachineCompleted, or an error object: that of a failure notification (or of a
// time-out, or of the chainlet's failure) itself. The receiver adopts the one reference it
// carries.
//
// GUI thread only; always keep-alive. Make it with newRequestStep. It never executes a step
// inside the execution of another: a bookmark that arrives meanwhile (a handler pumping
// messages) is posted again once the running execution has returned. It posts one completion
// per run at most, and none for a deleted step.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "plat/types.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step.h"
#include "requests/rqs2_have_procedural_call_parms.h"
#include "requests/state_machine_bookmark.h"
#include "requests/state_machine_for_request_step.h"
#include "requests/state_machine_step_result.h"

// The request type under which a machine creates its run's request step.
inline constexpr const char* STATE_MACHINE_COMPONENT = "STATE_MACHINE_COMPONENT";

class IRQS2_StateMachine : public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_INTERFACE(IRQS2_StateMachine, "{EE7EA4A8-729D-4D4A-9649-CAB993D09BB4}")
  // A new bookmark of the machine.
  virtual void getStateMachineBookmark(IPtr<IStateMachineBookmark>& bookmark) = 0;
  // The run ends from the named step: Succeeded with the result, or Failed with the error.
  // Both texts are trimmed and must not be blank.
  virtual void triggerSuccessForStep(const std::string& stepName, const std::string& about,
                                     const IPtr<IPostMessageUserData>& result) = 0;
  virtual void triggerFailureNotificationForStep(const std::string& stepName,
                                                 const std::string& about,
                                                 const IPtr<IErrorObject>& errorObject) = 0;
};

class TRQS2_StateMachine : public TRequestStep2, public virtual IRQS2_StateMachine {
 public:
  RTL_CLASS_NAME(TRQS2_StateMachine, TRequestStep2)
  // The time-out seconds are the machine's overall time-out, counted afresh from each step
  // execution. The checks of the base step, then a nil machine raises "(TRQS2_StateMachine.Create)
  // The state machine is unassigned.". Then the warnings go to the machine's warning log, the
  // thread-safe parameter record (lock time-out 3000 ms) is made and the window is handed to the
  // machine. The machine must outlive the step's handling.
  TRQS2_StateMachine(const TExtendedResourceID& extendedResourceID,
                     const IPtr<IRequestTable>& requestTable, const std::string& description,
                     const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                     int32_t timeOutSeconds, const std::string& requestType,
                     const IPtr<IManageRequestSteps>& requestStepManager,
                     TStateMachineForRequestStep* machine);

  // The machine's name, "(unassigned)" without machine.
  std::string getComponentName() override;
  // nil once the step has been deleted.
  void getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) override;
  void getStateMachineBookmark(IPtr<IStateMachineBookmark>& bookmark) override;
  void triggerSuccessForStep(const std::string& stepName, const std::string& about,
                             const IPtr<IPostMessageUserData>& result) override;
  void triggerFailureNotificationForStep(const std::string& stepName, const std::string& about,
                                         const IPtr<IErrorObject>& errorObject) override;
  // Post the completion with the result (a bare completion record for nil), then finish.
  void triggerSuccess(const IPtr<IPostMessageUserData>& result) override;
  // Post the completion with the error object itself, then fail the chainlet. nil raises.
  void triggerFailureNotification(const IPtr<IErrorObject>& errorObject) override;

  HWND getWindowHandle() const { return window_; }
  TStateMachineForRequestStep* getStateMachine() const { return machine_; }
  int32_t getWndProcNesting() const { return wndProcNesting_; }
  bool getStepTimerActive() const { return stepTimerActive_; }
  int32_t getStepCountdown() const { return stepCountdown_; }
  bool getResetOnFirstExecute() const { return resetOnFirstExecute_; }

 protected:
  // Gives the window back to the default procedure and destroys it.
  ~TRQS2_StateMachine() override;

  // 1211 executes the active step (answer 1); every message not answered 1 gets the default
  // window procedure's answer.
  virtual void WndProc(TMessage& Message);

  // The first execution resets the machine; each one re-arms the active step's timer.
  void doExecute(const IPtr<IPostMessageUserData>& intf) override;
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  // The machine's failure handling, then the completion with the error (once per run).
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override;
  // Adds the machine's and the active step's debug texts to E's message, then the base's log
  // line, then the machine may keep E from being raised on.
  void doOnException(const Exception& E, bool& reRaise) override;
  void doAddErrorDetails(const Exception& E, const IPtr<IRQSErrorDetails>& details) override;
  void doFinalize(bool bFailureNotification) override;
  // The active step's timer and own time-out.
  void OnTimer_internal(TObject* Sender) override;
  // The overall time-out: raises EStateMachine (a time-out); onTimeOutNotify is not consulted.
  void OnTimeOut(TObject* Sender) override;

 private:
  void handleStepChange(TMessage& Message);
  void repostDeferredStepChanges() noexcept;
  void resetStepTimer();
  void postStateMachineStepProcessing(const IPtr<IStateMachineStepResult>& stepResult);
  void postCompletion(const IPtr<IPostMessageUserData>& object);
  // A run that timed out and is raised on fails first, so its end is not lost.
  void failTimedOutRun(const Exception& E);
  void raiseUnassignedStepResult(const char* method);
  std::string activeStepName();

  TStateMachineForRequestStep* machine_;  // not owned
  HWND window_ = 0;
  int32_t timeOutSeconds_;
  int32_t wndProcNesting_ = 0;
  std::vector<IPtr<IStateMachineBookmark>> deferredStepChanges_;
  bool stepTimerActive_ = false;
  int32_t stepCountdown_ = 0;
  bool resetOnFirstExecute_ = true;
  bool completionPosted_ = false;
  IPtr<ISimulateAProceduralCallParms> parms_;
};
