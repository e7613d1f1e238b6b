#pragma once
// TframeRovioSendCommands: the frame on the server's main form that runs HTTP custom command jobs
// against the Rovio, one at a time. doAddCCJ queues a job with the frame's state-machine
// controller (normal or raised priority); a three-step machine (reconnect check, send, success)
// runs each job; the command goes out through the frame's TBgRovioSendCommands_indy; the robot's
// reply fills the job's response fields and goes back to the job's submitter through the job's
// return-to-sender (a TCCJAcknowledged by broadcast for a summary, the whole job otherwise), and
// the controller starts the next job. The frame shows the last URL, the last reply document and
// a log of at most 100 lines, and appends every command and reply to the data log
// "rovio-send-command-replies.log" in the "cmdReplies" folder of the settings folder.
//
// Every command is sent with the user name and password given to startSendCommands (the device
// configuration); the address and the port come from each job's URL. Each send has a requester
// of its own, bound to its job, so a reply or an error that comes after its job has ended (timed
// out, failed) is dropped and never completes the job that is being sent now.
//
// GUI thread only: the controller, the machine, its steps and every callback of the senders'
// replies run there. It never runs a second job while one is being sent, never sends a job that
// is not HTTP, and never writes a secret substitution value in clear into its log or screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/logs/data_logger.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/regexpr_holder.h"
#include "requests/request_result_manager.h"
#include "requests/state_machine_controller.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/ccj_http.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "shellkit/image_list.h"
#include "shellkit/led_manager.h"
#include "transport/http_reply_parser.h"
#include "transport/tiny_sockets.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/rich_edit.h"
#include "vcl/tab_controls.h"

// Lines kept in the log memo.
inline constexpr int32_t ROVIO_SEND_COMMANDS_LOG_MAX_LINES = 100;
inline constexpr const char* ROVIO_SEND_COMMANDS_DATA_LOG_FOLDER = "cmdReplies";
inline constexpr const char* ROVIO_SEND_COMMANDS_DATA_LOG_FILE = "rovio-send-command-replies.log";

// Called when a job has been answered to its submitter.
using TOnRovioJobFinished = std::function<void(const IPtr<ICustomCommandJob_http>& job)>;

class TframeRovioSendCommands : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeRovioSendCommands, TFrame)
  // Makes the designed components (the sender's thread starts) and joins the frame registry.
  explicit TframeRovioSendCommands(TComponent* AOwner);
  ~TframeRovioSendCommands() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TTabSheet* tabRRM;
  TTabSheet* tabResponseDocument;
  TTabSheet* tabLog;
  TVSI_StateMachineController* smcRovioSendCmds_;
  TVSI_StateMachine* statemRovioSendCmds_;
  TVSI_StateMachineStep* stepReconnectCheck_sendroviocmd_;
  TVSI_StateMachineStep* stepSendCommand_sendroviocmd_;
  TVSI_StateMachineStep* stepSuccess_sendroviocmd_;
  TBgRovioSendCommands_indy* BgRovioSendCommands_indy1;
  TframeRequestResultManager* frameRequestResultManager1;
  TImage* imgCommandTestInProgressLED;
  TImageList* imglstBusyLED;  // OFF 0, ON 1
  TLEDManager* LEDManager1;   // flashes the busy LED every 200 ms while a command is sent
  TLabel* lblBusyLED;
  TLabel* lblCurrentCommand;
  TEdit* txtUrl;
  TEdit* txtReconnectTimeOut;
  TButton* cmdUpdateReconnectTimeOut;
  TRichEdit* memoResponseDocument;
  TRichEdit* memoLog;

  // Set by the main form: called once a job has been answered to its submitter.
  TOnRovioJobFinished OnJobFinished;

  // --- operations ---
  // Queues an HTTP job: priority 0 normal (behind the waiting ones), 1 raised (the waiting ones
  // are discarded; it runs next, without interrupting the job being sent).
  void doAddCCJ(const IPtr<ICustomCommandJob>& job, int32_t priority);
  // Ends a repeating command ("CLEAR" to the sender) and discards the waiting jobs.
  void clearCommands();
  // Stores the connection settings (only the user name and the password are used: the Basic
  // credentials of every command) and answers "startSendCommands() succeeded.".
  void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                         const std::string& address, const std::string& portText,
                         const std::string& transportName, const std::string& userName,
                         const std::string& password);
  // Records that sending was stopped (sending goes on) and answers "stopSendCommands() call
  // succeeded.".
  void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester);
  // Drops the current job, ends the machine and its waiting jobs, closes the data log and stops
  // the sender's thread. Once: a second call does nothing.
  void notifyShutdown() override;

  // --- state ---
  bool isInitialized() const { return initialized_; }
  bool isBusyLEDLit() const { return busyLEDLit_; }
  bool isSendingStopped() const { return sendingStopped_; }
  IPtr<ICustomCommandJob_http> currentJob() const { return currentJob_; }
  TDataLogger* dataLogger() const { return dataLogger_.get(); }

 protected:
  // Leaves the frame registry; the sender, the controller and the machine go before the result
  // manager they use.
  void DestroyContents() override;
  // Frame start-up (0x40B), once.
  void WMInitialize(TMessage& message);
  void cmdUpdateReconnectTimeOutClick(TObject* Sender);

  // --- the machine's handlers ---
  void statemRovioSendCmds_Initialize(TObject* Sender);
  void statemRovioSendCmds_BgException(TObject* Sender, const Exception& E, bool& bRaiseException);
  IPtr<IStateMachineStepResult> stepReconnectCheck_sendroviocmd_Execute(TObject* Sender);
  void stepReconnectCheck_sendroviocmd_OnProcessSimpleResults(
      TObject* Sender, const IPtr<IAssociativeArray>& intfSimpleResult,
      TStateMachineStepStatus& theStepResultStatus, IPtr<IPostMessageUserData>& intfExtraResultInfo,
      IPtr<IErrorObject>& intfErrorObject);
  IPtr<IStateMachineStepResult> stepSendCommand_sendroviocmd_Execute(TObject* Sender);
  void stepSendCommand_sendroviocmd_ProcessResults(TObject* Sender,
                                                   const IPtr<IPostMessageUserData>& intf,
                                                   TStateMachineStepStatus& theStepResultStatus,
                                                   IPtr<IPostMessageUserData>& intfExtraResultInfo,
                                                   IPtr<IErrorObject>& intfErrorObject);
  IPtr<IStateMachineStepResult> stepSuccess_sendroviocmd_Execute(TObject* Sender);

  // Sends the current job.
  void runJob();

  // --- what the sender hands back for one job (through that job's own requester) ---
  // The robot's reply to the job's first sending.
  void sendSimpleResult(const IPtr<ICustomCommandJob_http>& job,
                        const IPtr<IAssociativeArray>& result);
  // The send failed (no connection, no reply within the time-out, a broken reply).
  void sendErrorToRemoteClient(const IPtr<ICustomCommandJob_http>& job,
                               const IPtr<IErrorObject>& errorObject, bool closeConnection);
  void sendMessageToRemoteClient(const std::string& message);
  void sendCCJResult(const IPtr<ICustomCommandJob>& job);
  void getRequestStepID(std::string& requestStepID);

 private:
  void makeComponents();
  void bindHandlers();
  void isInitializedCheck(const std::string& where) const;
  void checkRequester(const IPtr<ITinySocketEasyInterface>& requester, const std::string& where);
  // The job's own requester for one send.
  IPtr<ITinySocketEasyInterface_direct> newSendRequester(const IPtr<ICustomCommandJob_http>& job);
  // True when the job is the one whose reply is awaited; else the late reply is logged.
  bool isAwaitedJob(const IPtr<ICustomCommandJob_http>& job, const std::string& where);
  // The job goes back to the machine's current request step (its step 1 handles it).
  void handBackToMachine(const IPtr<ICustomCommandJob_http>& job, const std::string& where);
  void setBusyLED(bool lit);
  void addToLog(const std::string& line);
  void addDataLog(const std::string& text);

  bool initialized_ = false;
  bool busyLEDLit_ = false;
  bool sendingStopped_ = false;
  bool shutDown_ = false;
  IPtr<ICustomCommandJob_http> currentJob_;
  // The job whose reply the sender owes; nil once it has been answered or has failed.
  IPtr<ICustomCommandJob_http> awaitedJob_;
  IPtr<ITinySocketEasyInterface_direct> sendRequester_;
  IPtr<IRegExpr_ParseHTTPReply> replyParser_;
  IPtr<TRegExprHolder> cgiExpression_;
  int32_t runJobNesting_ = 0;
  bool errorReported_ = false;
  TDateTime lastSendTime_ = 0;
  std::unique_ptr<TDataLogger> dataLogger_;

  // The connection settings of startSendCommands.
  IPtr<ITinySocketEasyInterface> requester_;
  std::string address_;
  std::string portText_;
  std::string transportName_;
  std::string userName_;
  std::string password_;
};
