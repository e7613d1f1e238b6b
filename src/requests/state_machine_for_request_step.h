#pragma once
// What the request step of a state-machine run (TRQS2_StateMachine) needs of its machine and of
// the machine's active step: names and debug texts, the machine's window, and the entry points
// through which the step hands the machine its execution, results, failures, ticks, time-outs,
// exceptions and end. The machine component implements the first, its steps the second.
//
// GUI thread only. The step calls these while it handles a message of its own; the machine may
// call the step back from them (finish or fail the run, change the active step), but must not
// free the step's window or pump a 1211 into an execution of its own.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "plat/types.h"
#include "requests/state_machine_bookmark.h"
#include "requests/state_machine_step_result.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

class TStateMachineStepForRequestStep {
 public:
  virtual ~TStateMachineStepForRequestStep() = default;
  virtual std::string getStepName() = 0;
  virtual std::string getDescription() = 0;
  // Appended to exception messages; "(none)" unless the step set it.
  virtual std::string getAuxDebugInfo() = 0;
  // Whether an OnTimer handler is assigned.
  virtual bool hasOnTimer() = 0;
  // The step's own time-out; NO_TIME_OUT (0) for none.
  virtual int32_t getTimeoutSeconds() = 0;
};

class TStateMachineForRequestStep {
 public:
  virtual ~TStateMachineForRequestStep() = default;

  virtual std::string getStateMachineName() = 0;
  virtual std::string getAuxDebugInfo() = 0;
  // nullptr when no step is active.
  virtual TStateMachineStepForRequestStep* getActiveStep() = 0;
  // The machine's own window: it receives the completion (1212).
  virtual HWND getStateMachineWindow() = 0;
  // The window of the run's request step, to which the machine posts its bookmarks (1211).
  virtual void setRequestStepWindow(HWND window) = 0;
  // The machine's warning log.
  virtual void warningLog(const std::string& text) = 0;
  // A new bookmark of the machine as it is now.
  virtual IPtr<IStateMachineBookmark> newStateMachineBookmark() = 0;

  // --- entry points of the run, in the order a run uses them ---
  // Makes the first step active.
  virtual void reset() = 0;
  // The result of the active step's execution.
  virtual IPtr<IStateMachineStepResult> smExecute() = 0;
  virtual IPtr<IStateMachineStepResult> smProcessResults(
      const IPtr<IPostMessageUserData>& result) = 0;
  virtual void processFailure(const IPtr<IErrorObject>& errorObject) = 0;
  // The active step's timer and time-out handling.
  virtual IPtr<IStateMachineStepResult> OnTimer() = 0;
  virtual IPtr<IStateMachineStepResult> TimeOut() = 0;
  // The run's request step is being deleted.
  virtual void finalize(bool bFailureNotification) = 0;
  // What the step calls when it is deleted: a machine that has moved on to a newer run's step
  // leaves that run alone.
  virtual void finalizeRequestStep(const std::string& requestID, bool bFailureNotification) {
    (void)requestID;
    finalize(bFailureNotification);
  }
  // An exception of the run, offered before it is raised on; bRaise starts True.
  virtual void OnBgException(const Exception& E, bool& bRaise) = 0;
  // The completion (its payload) has been posted: a thread-safe request step that waits for this
  // run hears that the call has finished, or failed when the completion says so.
  virtual void notifyThreadSafeRequestStep(const IPtr<IPostMessageUserData>& completion) = 0;
};
