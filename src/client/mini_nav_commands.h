#pragma once
// TMiniNavCommandPath: how a robot command leaves the driving screen and how its answer comes
// back. A command name and its "name=value" parameters become a custom command package; the
// package is written as a pipe message onto the call's main application stream by a new step of
// the multi-use request step murqsSkypeSendCCJPackage (10 s time-out, kept alive for progress
// texts). One command other than `clear` is outstanding at a time: a command that comes while
// one is outstanding is dropped, logged as dropped and ended without running the step's success
// handling (its step fails quietly with COMMAND_DROPPED_BUSY, which counts as no error). The
// busy flag belongs to the step that set it: only that step's acknowledgement, time-out,
// finalization or a hang-up clears it. `clear` always goes out and is never answered.
// Acknowledgements feed the response-time average (10 values), the status panel and the data log
// "remlink-robot-cmd-response-times.log"; failures go to the Errors memo and make the error
// indicator blink. The three memos keep their last 20 lines.
//
// The form that owns it supplies what it reads of the session and the Skype link through
// TMiniNavCommandFace. It is handed the driving screen's ports (mini_nav_ports.h) and builds every
// package with their packageBuilder; the Skype main stream (newSkypeMainStream) is handed them
// too and reaches the call through their skypeCommManager.
//
// GUI thread only. It never shows a box itself (the face does) and never blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/mini_nav_ports.h"
#include "foundation/logs/data_logger.h"
#include "foundation/logs/show_errors_component.h"
#include "foundation/stats/exp_mov_avg.h"
#include "foundation/text/vigenere_cipher.h"
#include "plat/thread_checker.h"
#include "requests/multi_use_request_step_component.h"
#include "requests/rqs2_multi_use_request_step.h"
#include "requests/vsi_state_machine.h"
#include "transport/ccj_records.h"
#include "vcl/memo.h"
#include "vcl/status_bar.h"

inline constexpr const char* MINI_NAV_RESPONSE_TIMES_LOG = "remlink-robot-cmd-response-times.log";
inline constexpr int32_t MINI_NAV_MEMO_LINES = 20;
inline constexpr int32_t MINI_NAV_COMMAND_TIME_OUT_SECONDS = 10;
inline constexpr int32_t MINI_NAV_PARMS_LOCK_MS = 3000;
inline constexpr int32_t MINI_NAV_RESPONSE_AVERAGE_LENGTH = 10;
inline constexpr int32_t MINI_NAV_ERROR_RATE_AVERAGE_LENGTH = 60;
// The step parameter that carries the package.
inline constexpr const char* MINI_NAV_CCJ_PACKAGE = "CCJ_PACKAGE";
// The error type of a command that got no answer in time.
inline constexpr const char* MINI_NAV_ERROR_TIME_OUT = "ERROR_TIME_OUT";
// The error type with which a command dropped by the busy rule ends its step.
inline constexpr const char* MINI_NAV_COMMAND_DROPPED = "COMMAND_DROPPED_BUSY";
// The exception class whose errors do not make the indicator blink.
inline constexpr const char* MINI_NAV_QUIET_ERROR_CLASS = "ERequestStepNotFound_delete";

inline constexpr const char* MINI_NAV_WARN_WAIT_FOR_ROVIO =
    "Waiting for Rovio to connect, please hold for a moment.";
inline constexpr const char* MINI_NAV_WARN_START_SESSION = "Please start a remote session first.";

// The call's main application stream as the command path writes to it. The program's is the
// Skype link's (newSkypeMainStream, over the comm manager of the ports it is handed); a test puts
// a server end of its own in its place.
class TMiniNavStream {
 public:
  virtual ~TMiniNavStream() = default;
  // The stream can carry data; otherwise the reason.
  virtual bool isReady(std::string& reason) = 0;
  // Its extended resource ID (raises when there is no stream).
  virtual void getResourceID(TExtendedResourceID& resourceID) = 0;
  // Writes one pipe message onto it.
  virtual void write(const std::string& pipeMessage) = 0;
};
// The main stream of the Skype link's current call. The ports outlive it.
std::unique_ptr<TMiniNavStream> newSkypeMainStream(const TMiniNavPorts& ports);

// What the command path needs of the form and the Skype link.
class TMiniNavCommandFace {
 public:
  // The Rovio session is established.
  virtual bool isRovioConnected() = 0;
  // The call's main application stream can carry data; otherwise the reason.
  virtual bool isStreamReady(std::string& reason) = 0;
  // The extended resource ID of the call's main stream (raises when there is none).
  virtual void getStreamResourceID(TExtendedResourceID& resourceID) = 0;
  // Writes one pipe message onto the call's main stream.
  virtual void writeToStream(const std::string& pipeMessage) = 0;
  // The request result manager the command steps run with.
  virtual IPtr<IManageRequestSteps> getRequestResultManager() = 0;
  // "Suppress Robot Cmds" is checked.
  virtual bool areRobotCommandsSuppressed() = 0;
  // A warning box with an empty caption.
  virtual void showWarning(const std::string& text) = 0;
  // A line for the Session Log.
  virtual void addSessionLogLine(const std::string& text) = 0;
  // A recording command (START_/STOP_RECORDING_REELWRIGHT) was answered: a simple result, or an
  // error or the time-out; or the busy rule dropped it.
  virtual void recordingCommandAnswered(const std::string& /*name*/, bool /*succeeded*/) {}
  virtual void recordingCommandDropped(const std::string& /*name*/) {}

 protected:
  ~TMiniNavCommandFace() = default;
};

class TMiniNavCommandPath {
 public:
  // The component, the cipher and the averages are made here, the component owned by owner.
  // The ports, the memos, the indicator and the status bar (four panels) are the form's and
  // outlive this; the ports' packageBuilder builds the packages.
  TMiniNavCommandPath(TComponent* owner, TMiniNavCommandFace& face, const TMiniNavPorts& ports,
                      TMemo* robotCommandsLog, TMemo* errorsLog,
                      TShowErrorsComponent* errorIndicator, TStatusBar* statusBar);
  ~TMiniNavCommandPath();
  TMiniNavCommandPath(const TMiniNavCommandPath&) = delete;
  TMiniNavCommandPath& operator=(const TMiniNavCommandPath&) = delete;

  TMultiUseRequestStepComponent* murqsSkypeSendCCJPackage = nullptr;

  // --- sending ---
  // Logs "(sendCommand) : <name> [<parameters joined by ','> ]" and sends the package the
  // builder makes of them. A blank name raises.
  void sendCommand(const std::string& name, const std::vector<std::string>& parameters);
  // The array form: cmdPkgCommandName is set in the array first.
  void sendCommand(const std::string& name, const IPtr<IAssociativeArray>& parameters);
  // Suppressed: nothing. Connected: a new step of murqsSkypeSendCCJPackage. Otherwise the
  // warning of the stream's state; the command is lost.
  void sendCCJPackage(const IPtr<ICustomCommandPackage>& package);
  void sendStopCommand() { sendCommand("stop", std::vector<std::string>{}); }
  void sendClearCommand() { sendCommand("clear", std::vector<std::string>{}); }
  // For state machines: the package goes out under the request ID of the machine's running
  // step and its answer reaches the machine; the busy flag is neither read nor set.
  void sendCommandFromStateMachine(TVSI_StateMachine* machine, const std::string& name,
                                   const std::vector<std::string>& parameters);
  void sendCommandFromStateMachine(TVSI_StateMachine* machine, const std::string& name,
                                   const IPtr<IAssociativeArray>& parameters);
  void doSendCommandFromStateMachine(TVSI_StateMachine* machine,
                                     const IPtr<ICustomCommandPackage>& package);

  // --- errors and logs ---
  // The message and "Exception class name: <class>" as one Errors entry; the indicator blinks
  // unless the class is the quiet one.
  void showError(const std::string& message, const std::string& exceptionClassName);
  void addRobotCommandLine(const std::string& text);
  // A progress text that arrives outside any step, without line limit.
  void addServerProgressLine(const std::string& text);

  // --- state ---
  bool isCommandBusy() const { return !busyRequestID_.empty(); }
  // Hang up: whatever was outstanding no longer holds the flag.
  void clearCommandBusy() { busyRequestID_.clear(); }
  int32_t getErrorCount() const { return errorCount_; }
  // Connect!: the error count and the response-time average start again.
  void resetSessionStatistics();
  double getResponseTimeAverage() { return responseTimeAverage_->getMovingAverage(); }
  // Time of the last acknowledgement or status report; 0 while no call is up.
  TDateTime getLastRovioUpdateTime() const { return lastRovioUpdateTime_; }
  void setLastRovioUpdateTime(TDateTime value) { lastRovioUpdateTime_ = value; }
  TJvVigenereCipher* cipher() const { return cipher_.get(); }

  // The response-times log is opened at the form's start-up and closed at its shut-down.
  void openResponseTimesLog();
  void closeResponseTimesLog();
  std::string responseTimesLogFileName() { return responseTimesLog_.fileName(); }

 private:
  void bindHandlers();
  IPtr<ICustomCommandPackage> packageOf(const IPtr<IRQS2_MultiUseRequestStep>& step,
                                        const char* handler);
  void executeStep(const IPtr<IRQS2_MultiUseRequestStep>& step);
  void processResults(const IPtr<IRQS2_MultiUseRequestStep>& step,
                      IPtr<IPostMessageUserData> result, bool& finished);
  void acknowledged(const IPtr<IRQS2_MultiUseRequestStep>& step, const std::string& name);
  void doSimpleResult(const std::string& name, const IPtr<IAssociativeArray>& result);
  void timedOut(const IPtr<IRQS2_MultiUseRequestStep>& step, bool& defaultErrorHandling);
  void failed(const IPtr<IErrorObject>& error);
  void finalized(const IPtr<IRQS2_MultiUseRequestStep>& step);
  void releaseBusyFor(const std::string& requestID);
  std::string encodeForStream(const std::string& requestID,
                              const IPtr<ICustomCommandPackage>& package);
  void setPanel(int index, const std::string& text);

  TMiniNavCommandFace& face_;
  const TMiniNavPorts& ports_;
  TMemo* robotCommandsLog_;
  TMemo* errorsLog_;
  TShowErrorsComponent* errorIndicator_;
  TStatusBar* statusBar_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  IPtr<IExpMovAvg> responseTimeAverage_;
  IPtr<IExpMovAvg> errorRateAverage_;
  TDataLogger responseTimesLog_;
  std::string busyRequestID_;  // the step that set the busy flag
  int32_t errorCount_ = 0;
  TDateTime lastRovioUpdateTime_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

// The command name of a package, upper-cased, is CLEAR.
bool isClearCommand(const std::string& name);
// The time-out report of a command that got no answer (CRLF line ends, the time as given).
std::string miniNavTimeOutReport(const std::string& commandName, TDateTime when);
// "[hh:nn:ss] command, response time: <name> , <seconds with two decimals>" and CRLF.
std::string miniNavResponseTimeLine(TDateTime when, const std::string& name, int64_t ms);
