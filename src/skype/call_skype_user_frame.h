#pragma once
// TframeCallSkypeUser: the frame that places an outgoing call to a remote server's Skype user,
// shows the call's progress on an LED with a status text and, once the call is up, connects the
// call's application stream to the server's "voxhub" application.
//
// One call attempt is one run of statemCallSkypeUser (through the global Skype request step
// manager): CALL, then the partner handle of the call this CALL made and CONNECT, then the
// streams list of "voxhub": a list that holds the stream to the called user ends the run. A new
// attempt fails a run that is still going. The run follows its own call only: the status that
// answers its CALL names the call, and only that call's failure or end ends the run. The run has an
// overall limit (the sum of its steps' limits). The call monitor (rqsSkypeCallMsgMonitor) lives
// from the first attempt on and shows each status of the monitored call on the LED.
//
// GUI thread only: the machine, the monitor and every Skype result run there. It never shows a
// modal box: a failed call, a step that raised and a step out of time go to the component log
// and fail the run with their error.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "requests/procedural_call_parms.h"  // the machine variables PARM_SKYPE_CALL_*
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "shellkit/led_with_status_frame.h"
#include "transport/skype_interfaces.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"

// The limits of the steps of a call attempt (their sum is the run's overall limit): the CALL's
// own status, the partner handle, and the stream (which comes once the far side answered).
inline constexpr int32_t CALL_SKYPE_USER_CALL_STATUS_SECONDS = 10;
inline constexpr int32_t CALL_SKYPE_USER_PARTNER_HANDLE_SECONDS = 10;
inline constexpr int32_t CALL_SKYPE_USER_CONNECT_SECONDS = 100;
inline constexpr int32_t CALL_SKYPE_USER_RUN_SECONDS = CALL_SKYPE_USER_CALL_STATUS_SECONDS +
                                                       CALL_SKYPE_USER_PARTNER_HANDLE_SECONDS +
                                                       CALL_SKYPE_USER_CONNECT_SECONDS;

class TframeCallSkypeUser : public TFrame {
 public:
  RTL_CLASS_NAME(TframeCallSkypeUser, TFrame)
  explicit TframeCallSkypeUser(TComponent* AOwner);
  ~TframeCallSkypeUser() override;

  // --- design-time components ---
  TframeLEDWithStatus* frameLEDWithStatus1;
  TRequestStepComponent* rqsSkypeCallMsgMonitor;
  TVSI_StateMachine* statemCallSkypeUser;
  TVSI_StateMachineStep* stepWaitForCallStatus;
  TVSI_StateMachineStep* stepInitializeCallMsgMonitor;
  TVSI_StateMachineStep* stepConnectAP2AP;
  TButton* cmdClear;

  // Starts the monitor on the first call, clears the LED and runs a new attempt for the handle
  // (a run still going fails with the engine's make-way error). Exceptions go to the caller.
  void callSkypeUser(const std::string& handle);
  // Blinking off, colour 3 (green), no status text.
  void resetStatusLED();
  // The monitor follows that call; 0 or less raises "Invalid call ID: ".
  void setCallID(int32_t callID);
  // The status text, then the LED of the status (unknown statuses leave the LED as it is).
  void showCallStatus(const std::string& status);
  // The same, unless the LED already shows the end of the call (a new attempt clears it).
  void showCallStatusUnlessEnded(const std::string& status);

  // --- state ---
  bool isStarted() const { return started_; }
  bool isMonitorStarted() const { return monitorStarted_; }
  int32_t monitoredCallID() const { return callID_; }
  const std::string& calledHandle() const { return handle_; }

 protected:
  // Frees the machine and the monitor before the frame's other parts.
  void DestroyContents() override;
  // Frame start-up (0x40B): marks the frame started.
  void WMInitialize(TMessage& message);

  // --- handlers ---
  void statemCallSkypeUserBgException(TObject* Sender, const Exception& E, bool& bRaiseException);
  void rqsSkypeCallMsgMonitorProcessSkypeResults(const IPtr<ISkypeEvent>& event, bool& finished);
  IPtr<IStateMachineStepResult> statemCallSkypeUserPreProcessResults(
      TObject* Sender, const IPtr<IPostMessageUserData>& intf);
  IPtr<IStateMachineStepResult> stepWaitForCallStatusExecute(TObject* Sender);
  void stepWaitForCallStatusProcessSkypeResults(TObject* Sender, const IPtr<ISkypeEvent>& event,
                                                TStateMachineStepStatus& status,
                                                IPtr<IPostMessageUserData>& extra,
                                                IPtr<IErrorObject>& errorObject);
  IPtr<IStateMachineStepResult> stepInitializeCallMsgMonitorExecute(TObject* Sender);
  void stepInitializeCallMsgMonitorProcessSkypeResults(TObject* Sender,
                                                       const IPtr<ISkypeEvent>& event,
                                                       TStateMachineStepStatus& status,
                                                       IPtr<IPostMessageUserData>& extra,
                                                       IPtr<IErrorObject>& errorObject);
  IPtr<IStateMachineStepResult> stepConnectAP2APExecute(TObject* Sender);
  void stepConnectAP2APProcessSkypeResults(TObject* Sender, const IPtr<ISkypeEvent>& event,
                                           TStateMachineStepStatus& status,
                                           IPtr<IPostMessageUserData>& extra,
                                           IPtr<IErrorObject>& errorObject);

 private:
  void makeComponents();
  void bindHandlers();
  // The call ID of the running attempt, -1 before its CALL was answered.
  int32_t attemptCallID();
  void connectToVoxhub(const std::string& partnerHandle);

  std::string handle_;
  int32_t callID_ = -1;
  bool started_ = false;
  bool monitorStarted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
