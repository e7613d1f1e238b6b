#pragma once
// TframeSkypeCommManager: the server's one place where the Skype link comes to life. Made, it
// creates the process-wide comm manager over the request result manager frame it embeds; started
// (frame start-up), it binds the two and subscribes its Skype component to every notification
// and that frame to the Skype events. From then on four machines follow the Skype client's events:
//   - statemPrepareSkypeEnvironment_ after attach: creates the application "voxhub", learns the
//     client's version and tests for the error-7 fault (invalid WHAT);
//   - statemCallIsRinging for a ringing call: reads that call's type, video status and partner
//     and announces the call as ready to be answered;
//   - statemPrepareSkypeCallEnvironment for a call in progress: makes sure that call has its main
//     application stream and announces the call environment as ready;
//   - statemBuildChatMsgObj_ (fed by smcBuildChatMsgObj_): gathers a chat message's properties
//     into one chat message body and announces it.
// Each call machine follows its own call: notifications of another call neither move nor end it.
// The frame also offers a Skype command console and the Skype logs.
//
// GUI thread only; one frame per process (a second one raises). It never shows a dialog inside a
// machine and never sends a command without the comm manager's queue.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/logs/frame_message_norm_diag_error.h"
#include "requests/request_result_manager.h"
#include "requests/state_machine_controller.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_component.h"
#include "skype/skype_events.h"
#include "skype/skype_vocabulary.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/tab_controls.h"

class TframeSkypeCommManager : public TFrame {
 public:
  RTL_CLASS_NAME(TframeSkypeCommManager, TFrame)
  // Takes the single-instance mutex (a second frame raises), creates the global comm manager
  // over the embedded request result manager and makes the message frame the Skype component's
  // debug frame.
  explicit TframeSkypeCommManager(TComponent* AOwner);
  ~TframeSkypeCommManager() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabSkypeLogs;
  TTabSheet* tabRequestResultManager;
  TEdit* txtSkypeCommand;
  TCheckBox* chkCommandID;
  TframeMessageNormDiagError* frameMessageNormDiagError_skype;
  TframeRequestResultManager* frameRequestResultManager1;
  TSkypeComponent* SkypeComponent1;

  TVSI_StateMachine* statemPrepareSkypeEnvironment_;
  TVSI_StateMachineStep* stepCreateSkypeApp_prepSkypeEnv_;
  TVSI_StateMachineStep* stepGetSkypeVersion_prepSkypeEnv_;
  TVSI_StateMachineStep* stepInvalidWhatBugTest_;
  TVSI_StateMachineStep* stepSuccess_prepSkypeEnv_;
  TVSI_StateMachineStep* stepDeleteApplication_prepSkypeEnv_;

  TVSI_StateMachine* statemCallIsRinging;
  TVSI_StateMachineStep* stepGetCallType;
  TVSI_StateMachineStep* stepGetCallVideoStatus;
  TVSI_StateMachineStep* stepGetCallPartnerHandle;
  TVSI_StateMachineStep* stepSuccess_callIsRinging;

  TVSI_StateMachine* statemPrepareSkypeCallEnvironment;
  TVSI_StateMachineStep* stepCheckForExistingAppStream_prepSkypeCallEnv_;
  TVSI_StateMachineStep* stepCreateMainAppStream_prepSkypeCallEnv_;
  TVSI_StateMachineStep* stepSuccess_prepSkypeCallEnv_;

  TVSI_StateMachine* statemBuildChatMsgObj_;
  TVSI_StateMachineStep* stepPrepare_buildchatmsg_;
  TVSI_StateMachineStep* stepGetChatName_buildchatmsg_;
  TVSI_StateMachineStep* stepGetFromHandle_buildchatmsg_;
  TVSI_StateMachineStep* stepGetFromDispName_buildchatmsg_;
  TVSI_StateMachineStep* stepGetMsgType_buildchatmsg_;
  TVSI_StateMachineStep* stepGetBody_buildchatmsg_;
  TVSI_StateMachineStep* stepGetStatus_buildchatmsg_;
  TVSI_StateMachineStep* stepGetTimestamp_buildchatmsg_;
  TVSI_StateMachineStep* stepSuccess_buildchatmsg_;
  TVSI_StateMachineController* smcBuildChatMsgObj_;

  // --- operations ---
  void setRRMEvents(TRRMEvents* events);
  // The frame's report: BEGIN line, date, the message frame's text, the result manager's logs,
  // END line.
  void getDiagnosticReport(std::string& text);
  bool isStarted() const { return started_; }
  // The call each call machine follows (-1: none yet).
  int32_t getRingingCallID() const { return ringingCallID_; }
  int32_t getCallEnvironmentCallID() const { return callEnvironmentCallID_; }
  // The chat message ID of a machine's controller todo (the raising checks of the design).
  std::string getChatMessageID(TVSI_StateMachine* machine);

  // --- the Skype component's handlers (the host form may rebind them) ---
  bool SkypeComponent1CallInProgress(TSkypeComponent* Sender,
                                     const IPtr<ISKD_CallStatus>& intfCallStatus);

 protected:
  void DestroyContents() override;
  // Frame start-up (0x40B), once.
  void WMFrameStartUp(TMessage& message);
  void txtSkypeCommandKeyPress(TObject* Sender, char& Key);

 private:
  void makeComponents();
  void makeMachines();
  void bindComponentHandlers();
  void bindEnvironmentMachine();
  void bindRingingMachine();
  void bindCallEnvironmentMachine();
  void bindChatMachine();
  void addDiagnosticLine(const std::string& text);
  // The shared pre-process failure handler of the three preparation machines.
  void doPostErrorMessage(TObject* machine, const IPtr<IErrorObject>& errorObject,
                          bool& bPassErrorOnToActiveStep);
  // True for a created (wantCreated) or deleted notification of the wanted application; one of
  // another application raises.
  bool isSkypeAppCreatedOrDeletedEvent(const IPtr<ISkypeEvent>& event, bool wantCreated,
                                       const std::string& applicationName);
  // The ringing machine's step for one property of its own call: sends the GET and moves on when
  // that call's property arrives.
  void bindRingingPropertyStep(TVSI_StateMachineStep* step, const char* propertyName,
                               void (ISkypeCommManager::*command)(int32_t, const std::string&,
                                                                  std::string&));
  // The chat machine's step for one chat message property.
  void bindChatPropertyStep(
      TVSI_StateMachineStep* step, const char* propertyName,
      std::function<void(TSKDRec_ChatMessageBody& body, const std::string& value)> store);

  HANDLE mutex_ = 0;
  IPtr<ISkypeCommManager> commManager_;
  bool started_ = false;
  // The call of the ringing machine's run and the one it gathers.
  int32_t ringingCallID_ = -1;
  TSkypeCall ringingCall_;
  // The call of the call-environment machine's run.
  int32_t callEnvironmentCallID_ = -1;
  TSKDRec_ChatMessageBody chatMessageBody_;
};
