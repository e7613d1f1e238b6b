#pragma once
// TfrmManageSkypeCallToRobot ("Manage Skype Call to Robot"): the server form that joins a Skype
// call to the robot. It is the entry of every remote command: the Skype request result manager
// hands it each request a remote client sends over the call's application stream, and it passes
// custom-command packages to the main form (ICallToRobotHost). Only the caller drives: a package
// is accepted only from a stream of the current call whose partner is a telepresence user;
// every other package, and every failure while handling one, is answered to the requester with
// an ERROR pipe message. It routes the call's sound through the two call-sound end points (the
// far side's voice, 16 kHz, to the robot's speaker at the capture filter's rate; the robot's
// microphone to Skype at 16 kHz, one resampler per direction), makes Skype send the robot's
// camera ("_ Kinetrove 5") and restores Skype's own video device when the call ends. The set-up
// is the machine statemRecordSkypeCall_ (120 s overall), started by startRemlinkSession or the
// RECORD button.
//
// Threads: GUI thread, except sendAudioToSkype_direct (wherever the main form calls it) and the
// from-Skype sound handler (the end point's listen thread), which touch only their own
// resampler, the send end point's queue and the host. It never shows a modal box and never ends
// the call itself.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/logs/show_errors_component.h"
#include "foundation/messaging/message_numbers.h"
#include "media/audio_resample.h"
#include "requests/rrm_events.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "shellkit/segment_display.h"
#include "shellkit/shell_form.h"
#include "shellkit/socket_status_frame.h"
#include "media/dx_capture_filter.h"
#include "media/dx_chain.h"
#include "skype/call_to_robot_host.h"
#include "skype/indy_skype_receive.h"
#include "skype/indy_skype_send.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_component.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/button_controls.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

class TfrmRequestResultManagerForSkype;
class TJvVigenereCipher;

// The camera device that the robot's virtual camera registers.
inline constexpr const char* ROBOT_VIDEO_DEVICE_NAME = "_ Kinetrove 5";
// The call's sound on the Skype side.
inline constexpr int32_t SKYPE_CALL_SOUND_SAMPLE_RATE = 16000;
// The set-up's overall limit.
inline constexpr int32_t RECORD_SKYPE_CALL_SECONDS = 120;
// What the requester of a set-up is answered when it succeeded.
inline constexpr const char* SKYPE_CONNECTIONS_MADE = "Connections to Skype successfully made.";
// Lines kept on the Errors tab.
inline constexpr int32_t CALL_TO_ROBOT_ERROR_LINES = 1000;

// Hands the form's request events to the Skype request result manager.
using TRRMEventsHandOff = std::function<void(TRRMEvents* events)>;

class TfrmManageSkypeCallToRobot : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmManageSkypeCallToRobot, TShellForm)
  explicit TfrmManageSkypeCallToRobot(TComponent* AOwner);
  ~TfrmManageSkypeCallToRobot() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabInitialize;
  TTabSheet* tabRecording;
  TTabSheet* tabEvernote;
  TTabSheet* tabChatLog;
  TTabSheet* tabCommandHistory;
  TTabSheet* tabSkype;
  TTabSheet* tabStateMachineStatuses;
  TTabSheet* tabErrors;
  TMemo* memoInitialize;
  TMemo* memoRecording;
  TMemo* memoChatLog;
  TMemo* memoCommandHistory;
  TMemo* memoErrors;
  TMemo* memoStateMachineStatuses;
  TVSI_StateMachine* statemRecordSkypeCall_;
  TVSI_StateMachineStep* stepConnectRovio_recskypecall_;
  TVSI_StateMachineStep* stepGetAudioIn_recskypecall_;
  TVSI_StateMachineStep* stepGetAudioOut_recskypecall_;
  TVSI_StateMachineStep* stepGetVideoIn_recskypecall_;
  TVSI_StateMachineStep* stepSetVideoIn_recskypecall_;
  TVSI_StateMachineStep* stepStartDXChains_recskypecall_;
  TVSI_StateMachineStep* stepListenForAudioInConnect_recskypecall_;
  TVSI_StateMachineStep* stepConnectMicToSkype_recskypecall_;
  TVSI_StateMachineStep* stepListenForAudioOutConnect_recskypecall_;
  TVSI_StateMachineStep* stepConnectSkypeToSpkr_recskypecall_;
  TVSI_StateMachineStep* stepStartVideoTransmit_recskypecall_;
  TVSI_StateMachineStep* stepSuccess_recskypecall_;
  std::unique_ptr<TIndySkypeSend> IndySkypeSend1;
  std::unique_ptr<TIndySkypeReceive> IndySkypeReceive1;
  TSkypeComponent* SkypeComponent1;
  TRRMEvents* RRMEvents1;
  TCheckBox* chkLinkAudioToSkype;
  TCheckBox* chkLockRobot;
  TButton* cmdRecord;
  TButton* cmdCancel_initialize;
  TSegmentDisplay* segDroppedFrames_toskype;
  TSegmentDisplay* segDroppedFrames_fromskype;
  TframeSocketStatus* frameSocketStatus_toskype;
  TframeSocketStatus* frameSocketStatus_fromskype;
  TTimer* timOnceASecond;
  TShowErrorsComponent* ShowErrorsComponent1;
  TDXCaptureFilterComponent* DXCaptureFilterComponent1;
  TDXChainComponent_wavaudio* DXChainComp_mic2skype;
  TDXChainComponent_wavaudio* DXChainComp_skype2spkr;
  TMainMenu* MainMenu1;
  TMenuItem* mnuDebug;
  TMenuItem* mnuShowDebugTabs;

  // Where the start-up hands RRMEvents1 (the program: the Skype request result manager's host
  // form). Set before the first show; the destruction hands it nil.
  TRRMEventsHandOff vsi_HandOffRRMEvents;
  void setRequestResultManagerHost(TfrmRequestResultManagerForSkype* host);
  // The main form's side (what carries out the packages, the robot's speaker), handed by the
  // program's main after it made both forms; nil takes it away (the main form's shut-down).
  // GUI thread; the listen thread reads it under its own lock.
  void setCallToRobotHost(std::shared_ptr<ICallToRobotHost> host);

  // --- operations ---
  // The requester's set-up of the robot's call; raises for a nil requester and without the
  // main form's master connection.
  void startRemlinkSession(const IPtr<ITinySocketEasyInterface>& requester);
  // One block of the robot's microphone (16-bit mono at inputSampleRate), to Skype at 16 kHz.
  void sendAudioToSkype_direct(const void* buffer, int byteCount, int inputSampleRate);
  bool isVideoCallInProgress();
  void showDebugTabs(bool show);
  // The request-received handler: true when it was a custom-command package.
  bool processRemoteRequest(const IPtr<INewPipeMessageFromDataLink>& message);
  void returnErrorToRequester(const std::string& origin, const IPtr<ITinySocketMemoInterface>& memo,
                              const std::string& exceptionClassName, bool isException,
                              bool isTimeOut, const std::string& errorType,
                              const std::string& message,
                              const IPtr<IPipeMessageHeaderHelper>& originalHeader,
                              const std::string& richErrorDocument = "");
  // start raises (the chains are disabled for Skype sessions); stop stops the capture filter
  // and both chains, in that order.
  void doStartStopDirectShowFilterChains(bool start);
  // The text goes, through message 1166, to the Initialize or Recording log, whichever tab is
  // active (dropped otherwise).
  void postMsgForDisplay(const std::string& text);
  void showError(const std::string& text);

  // --- state ---
  int32_t callID() const { return callID_; }
  int32_t toSkypePort() const { return toSkypePort_; }
  int32_t fromSkypePort() const { return fromSkypePort_; }
  int64_t droppedFramesToSkype() const { return droppedToSkype_.load(); }
  int64_t droppedFramesFromSkype() const { return droppedFromSkype_.load(); }
  IPtr<ISKD_VideoIn> originalVideoIn() const { return videoIn_; }
  IPtr<ISKD_AudioIn> audioIn() const { return audioIn_; }
  IPtr<ISKD_AudioOut> audioOut() const { return audioOut_; }

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void DoShow() override;
  void DoDestroy() override;

  // --- handlers ---
  void cmdRecordClick(TObject* Sender);
  bool SkypeComponent1CallIsFinished(TSkypeComponent* Sender, const IPtr<ISKD_CallStatus>& status);
  bool SkypeComponent1ChatMsgBodyReceived(TSkypeComponent* Sender,
                                          const IPtr<ISKD_ChatMessageBody>& body);
  void RRMEvents1ClientMessageReceived(const IPtr<INewPipeMessageFromDataLink>& message);
  void soundFromSkype(const uint8_t* data, int count);
  void timOnceASecondTimer(TObject* Sender);
  void WMPostMsgForDisplay(TMessage& message);

 private:
  void makeComponents();
  // Where the form opens and its controls sit, so that none covers another.
  void layOut();
  void makeMachine();
  void bindHandlers();
  void bindSoundEndPoints();
  void releaseSoundAndReplies();
  void runSetUp(const IPtr<ITinySocketEasyInterface>& requester);
  void addInitializeLine(const std::string& text);
  // The package came over a stream of the current call, and its partner is a telepresence user;
  // otherwise the refusal is logged with the stream and raised.
  void checkRemoteAccess(const IPtr<INewPipeMessageFromDataLink>& message);
  // Steps 6 and 7, or 8 and 9: the end point listens on a port the system chooses (after the
  // precondition, when there is one), then Skype is told to connect to it. An exception while
  // listening logs "ERROR: " + its message and fails the step.
  using TConnectSkypeToPort = void (ISkypeCommManager::*)(int32_t callID,
                                                          const std::string& commandID,
                                                          int32_t port, std::string& sentText);
  void bindSoundSteps(TVSI_StateMachineStep* listen, TVSI_StateMachineStep* connect,
                      TIndySkype& endPoint, int32_t& port, TConnectSkypeToPort tellSkype,
                      std::function<void()> precondition);
  void showDroppedFrames();
  void announceConnected(TIndySkype& endPoint, TframeSocketStatus* frame, bool connected);
  std::string callIDText() const;

  std::unique_ptr<TJvVigenereCipher> cipher_;
  IPtr<ITinySocketEasyInterface> requester_;
  int32_t callID_ = -1;
  int32_t toSkypePort_ = 0;
  int32_t fromSkypePort_ = 0;
  IPtr<ISKD_AudioIn> audioIn_;
  IPtr<ISKD_AudioOut> audioOut_;
  IPtr<ISKD_VideoIn> videoIn_;
  // One resampler per direction: the microphone's (any caller's thread, under its lock) and
  // the speaker's (the receive end point's listen thread only).
  std::mutex toSkypeLock_;
  std::mutex fromSkypeLock_;
  // The host handed by main (any thread reads it through callToRobotHost()).
  std::shared_ptr<ICallToRobotHost> callToRobotHost() const;
  mutable std::mutex hostLock_;
  std::shared_ptr<ICallToRobotHost> host_;
  std::unique_ptr<TAudioResample> resampleToSkype_;
  std::unique_ptr<TAudioResample> resampleFromSkype_;
  std::atomic<int64_t> droppedToSkype_{0};
  std::atomic<int64_t> droppedFromSkype_{0};
  std::atomic<int32_t> speakerRate_{8000};
  // The application is ending (read by the listen thread).
  std::atomic<bool> terminating_{false};
};
