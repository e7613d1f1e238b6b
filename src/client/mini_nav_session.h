#pragma once
// TMiniNavSession: the driving screen's session with a robot server. Connect! places the Skype
// call through statemMakeSkypeCall_ (hanging up calls found in progress first); the call-status
// monitor follows the call of the call frame; once the call's application stream is ready,
// statemConnectToRovio_mininav_ connects the server's Rovio (CONNECT_ROVIO, the settings update,
// the video window, the compression ratio) and then stays in its last step, where the Rovio's
// status reports arrive and are shown on the meters. Once a second, while connected, no drive
// button is held and the last report or acknowledgement is more than 3 s old, a full report is
// asked for again through the connect machine (not a reconnection). Hang up ends the call; the
// end of the call switches the session off. `connected` is what every other part reads. The
// connection made shows WEBCAM as the command mode and starts the video preview;
// Hang up and the end of the call stop it, and the end shows DISCONNECTED.
//
// It is handed the driving screen's ports (mini_nav_ports.h): their skypeCommManager ends the
// call, opens the video window and tells whether the call's stream is up; their commandMode is
// the command mode it reads and sets.
//
// A connect run that fails (the server's error: its robot not reached; or the step's time-out)
// says so in the Session Log and through the form's error box, ends the call and gives Connect!
// back.
//
// GUI thread only; Skype notifications, results and the timer arrive as window messages. It never
// shows a box itself: the form does.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/mini_nav_commands.h"
#include "plat/thread_checker.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "skype/call_skype_user_frame.h"
#include "skype/skype_component.h"
#include "skype/skype_hang_up_calls_frame.h"
#include "transport/rovio_records.h"
#include "vcl/timer.h"

// Seconds a report or acknowledgement may be old before a fresh report is asked for.
inline constexpr int32_t MINI_NAV_STALE_STATUS_SECONDS = 3;
inline constexpr const char* MINI_NAV_FULL_ROVIO_REPORT = "SIMPCMDNAME_FULL_ROVIO_REPORT";
// What the Session Log and the error box say when the server could not connect its robot (the
// reason follows).
inline constexpr const char* MINI_NAV_ROVIO_CONNECT_FAILED =
    "The server could not connect to its Rovio: ";
inline constexpr const char* MINI_NAV_ROVIO_CONNECT_FAILED_CAPTION = "Rovio Connection Failed";

// What the status controls show of a complete report.
struct TMiniNavRovioStatus {
  int32_t battery = 0;  // 0..255
  int32_t wifi = 0;     // 0..15
  bool docked = false;
  bool irActive = false;
  bool obstacle = false;  // the Obstacle LED blinks while set
  std::string chargingText;
  TDateTime when = 0;
};

// What the session needs of the form.
class TMiniNavSessionFace {
 public:
  virtual bool isDriveButtonHeldNow() = 0;
  // The form's own request result manager and resource ID: every machine runs with them.
  virtual IPtr<IManageRequestSteps> getOwnRequestResultManager() = 0;
  virtual const TExtendedResourceID& getOwnResourceID() = 0;
  virtual void addSessionLogLine(const std::string& text) = 0;
  virtual void showDrivingTabs() = 0;
  virtual void showConnectTab() = 0;
  // One of Connect! and Hang up is visible and enabled, the other hidden and disabled.
  virtual void showConnectButton() = 0;
  virtual void showHangUpButton() = 0;
  // Status panel 2 (" ONLINE" / " Offline") and panel 0 (errors per minute).
  virtual void setCallStatusText(const std::string& text) = 0;
  virtual void setErrorsPerMinuteText(const std::string& text) = 0;
  virtual void showRovioStatus(const TMiniNavRovioStatus& status) = 0;
  // The local preview of the Rovio's video (the form's preview frame).
  virtual void startVideoPreview() = 0;
  virtual void stopVideoPreview() = 0;
  // The end of the call: the recording controls are reset for the next session.
  virtual void resetRecordingControls() {}
  // Tells the person that the server could not connect its robot, and why (an error box).
  virtual void showRovioConnectFailure(const std::string& text) = 0;

 protected:
  ~TMiniNavSessionFace() = default;
};

class TMiniNavSession {
 public:
  // The machines, steps, frames and components are owned by owner; the frames sit on parent.
  // The ports and the command path are the form's and outlive this.
  TMiniNavSession(TComponent* owner, TWinControl* parent, TMiniNavSessionFace& face,
                  const TMiniNavPorts& ports, TMiniNavCommandPath& commands);
  TMiniNavSession(const TMiniNavSession&) = delete;
  TMiniNavSession& operator=(const TMiniNavSession&) = delete;

  TVSI_StateMachine* statemMakeSkypeCall_;
  TVSI_StateMachineStep* stepActiveCallsCheck_makeskypecall_;
  TVSI_StateMachineStep* stepHangUpActiveCalls_makeskypecall_;
  TVSI_StateMachineStep* stepMakeCall_makeskypecall_;
  TVSI_StateMachineStep* stepSuccess_makeskypecall_;
  TVSI_StateMachine* statemConnectToRovio_mininav_;
  TVSI_StateMachineStep* stepConnect_conn2rovio_;
  TVSI_StateMachineStep* stepUpdateRovioSettings_conn2rovio_;
  TVSI_StateMachineStep* stepShowVideoWindow_conn2rovio_;
  TVSI_StateMachineStep* stepRequestCompRatio_conn2rovio_;
  TVSI_StateMachineStep* stepProcessUpdates_conn2rovio_;
  TRequestStepComponent* rqsMonitorCallStatus;
  TSkypeComponent* SkypeComponent1;
  TframeCallSkypeUser* frameCallSkypeUser1;
  TframeSkypeHangUpCalls* frameSkypeHangUpCalls1;
  TTimer* timOnceASecond;

  // Told when `connected` changes (the headset configuration wizard registers here).
  std::function<void(bool connected)> connectionChangeListener;
  // Told after each command-mode change, with the mode before and the mode now (the headset
  // control stops its driving and takes the turn direction back to forward).
  std::function<void(uint8_t previousMode, uint8_t mode)> commandModeAdjusted;
  // Told when the connection is made, after the video preview started (the headset's Cognitiv
  // sensitivities are set then).
  std::function<void()> connectionCompleted;

  bool isConnected() const { return connected_; }
  // Stores the flag; a change adjusts the command mode and tells the listener.
  void setRovioConnected(bool value);
  // The command mode (the ports') after a change: connected, WEBCAM becomes COMMAND MODE and
  // any other mode WEBCAM; not connected, DISCONNECTED. A mode above 2 raises
  // "(TfrmMiniNav.adjustRovioCommandMode) Invalid Rovio command mode." while connected.
  void adjustRovioCommandMode();
  const std::string& currentServerName() const { return currentServerName_; }
  IPtr<IRovioReport> lastRovioReport() const { return lastRovioReport_; }
  // The compression ratio the server reported while connecting (0 before).
  double compressionRatioMBperSec() const { return compressionRatio_; }
  // What the connect machine's ratio step takes from the server's answer.
  void setCompressionRatioMBperSec(double ratio) { compressionRatio_ = ratio; }

  // Connect!: the call to the server (trimmed, not empty) is placed.
  void placeCall(const std::string& serverName);
  // Hang up: the connect machine's run ends, the call is ended, the busy flag released.
  void hangUp();
  // A connect run that failed (the server could not reach its robot, or no answer within the
  // step's time-out): the Session Log and an error box say so and why, the call is ended and
  // Connect! is back.
  void connectFailed(const std::string& reason);
  void startConnectToRovio();
  // Runs the call-status monitor (at the form's start-up).
  void startCallStatusMonitor(const TExtendedResourceID& resourceID);
  // The once-a-second rule.
  void onceASecond();
  // A call status from the Skype link for the call of the call frame.
  void callStatusChanged(const TSKDRec_CallStatus& status);
  // The call-is-finished event.
  void callFinished();
  // The form shuts down: the timer stops.
  void stop() { timOnceASecond->SetEnabled(false); }

 private:
  void makeComponents(TComponent* owner, TWinControl* parent);
  void bindMakeCall();
  void bindConnectToRovio();
  void bindSkypeComponent();
  void bindMachineReports(TVSI_StateMachine* machine, const char* activeStepHandler);
  // Ends the call of the call frame; Connect! is back, the preview stops.
  void endCall();
  void processStatusUpdate(const IPtr<IPostMessageUserData>& result);
  void showReport(const IPtr<IRovioReport>& report);
  // The simple result of a step: error objects go to showError; false when it was one.
  bool checkResult(TVSI_StateMachine* machine, const IPtr<IAssociativeArray>& result);

  TMiniNavSessionFace& face_;
  const TMiniNavPorts& ports_;
  TMiniNavCommandPath& commands_;
  bool connected_ = false;
  std::string currentServerName_;
  // The call the last Connect! replaced (-1: none): its late end status does not give Connect!
  // back while the new call is on its way.
  int32_t replacedCallID_ = -1;
  std::vector<int32_t> activeCallIDs_;
  IPtr<IRovioReport> lastRovioReport_;
  TDateTime callStartTime_ = 0;
  TDateTime callLastStatusTime_ = 0;
  double compressionRatio_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

// The report's fields merged into the last one (the first is kept as it is); the merged one.
IPtr<IRovioReport> mergeRovioReport(const IPtr<IRovioReport>& last,
                                    const IPtr<IRovioReport>& report);
// Every field the robot's firmware gives has a value (rovioReportHasItsFirmwaresFields).
bool isRovioReportComplete(const IPtr<IRovioReport>& report);
// The once-a-second rule: connected, no drive button held, an update time set and more than
// 3 whole seconds (rounded) since it.
bool isRovioStatusStale(bool connected, bool driveButtonHeld, TDateTime lastUpdate, TDateTime now);
