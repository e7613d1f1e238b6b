#pragma once
// TfrmRovioClient ("Rovio Client"): the audio bridge form that joins the robot's sound with a
// call's sound through the sound routing layer. Four socket state machines carry the legs: the
// robot's microphone in (RTSP DESCRIBE, SETUP, PLAY on the device's RTSP port, then the
// interleaved A-law packets decoded and handed to the routing manager as broadcaster
// "BROADCASTER_ROVIO_MICROPHONE", TEARDOWN when stopped), the robot's speaker out (the mixed
// buffers of listener "LISTENER_ROVIO_SPEAKER" written as the body of one never-ending POST
// /GetAudio.cgi), and the two Skype legs, which end with their designed errors before sending
// anything. Four device components start and stop the legs; a request-step component watches
// until all four are ready; an error-report component reports connection errors.
//
// The programs make the form and never show it, and nothing opens its devices: it is reachable
// from tests (the devices' open and close, the readiness watch).
//
// Threads: GUI thread only (a thread checker holds every operation to the thread that made the
// form): the machines' sockets deliver their events and the routing manager its notices as
// messages of that thread. It never blocks, never shows a dialog and never writes the device
// password anywhere but into the Basic authorization lines it sends.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "foundation/csv/shared_records.h"
#include "media/audio_buffer_msg.h"
#include "media/device_component.h"
#include "plat/messages.h"
#include "plat/thread_checker.h"
#include "requests/error_report_component.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine_for_socket.h"
#include "requests/vsi_state_machine_step.h"
#include "rtl/datetime.h"
#include "shellkit/shell_form.h"
#include "shellkit/volume_meter_frame.h"
#include "transport/receive_buffer.h"
#include "vcl/button_controls.h"

class TAudioConnectionManager;

// The routing names of the bridge.
inline constexpr const char* LISTENER_ROVIO_SPEAKER = "LISTENER_ROVIO_SPEAKER";
inline constexpr const char* LISTENER_AUDIO_FOR_SKYPE_CALLER = "LISTENER_AUDIO_FOR_SKYPE_CALLER";
inline constexpr const char* BROADCASTER_ROVIO_MICROPHONE = "BROADCASTER_ROVIO_MICROPHONE";
inline constexpr const char* BROADCASTER_AUDIO_FROM_SKYPE_CALLER =
    "BROADCASTER_AUDIO_FROM_SKYPE_CALLER";
// The robot's sound: 16-bit mono at 8000 Hz both ways.
inline constexpr int32_t ROVIO_CLIENT_SAMPLE_RATE = 8000;
// The speaker leg sends once 500 ms have gathered, then every 250 ms; its buffer holds 500 ms.
inline constexpr int32_t ROVIO_SPEAKER_FIRST_SEND_MS = 500;
inline constexpr int32_t ROVIO_SPEAKER_SEND_MS = 250;
// More packets than this in one receive event fail the microphone's audio step.
inline constexpr int32_t ROVIO_MIC_PACKETS_PER_EVENT = 100;
// The speaker listener's queue in the routing manager: slots and the length of each buffer.
inline constexpr int32_t ROVIO_SPEAKER_QUEUE_SLOTS = 50;
inline constexpr int32_t ROVIO_SPEAKER_QUEUE_BUFFER_MS = 100;

class TfrmRovioClient : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmRovioClient, TShellForm)
  explicit TfrmRovioClient(TComponent* AOwner);
  ~TfrmRovioClient() override;

  // --- design-time components ---
  TframeRequestResultManager* frameRequestResultManager1;
  TframeVolumeMeter* frameVolumeMeter1;
  TButton* cmdTest;
  TVSI_StateMachineForSocket* statemRovioMicIn;
  TVSI_StateMachineStep* stepConnect_rovioMicIn;
  TVSI_StateMachineStep* stepDescribeRequest_rovioMicIn;
  TVSI_StateMachineStep* stepRTSPSetup_rovioMicIn;
  TVSI_StateMachineStep* stepRequestAudio_rovioMicIn;
  TVSI_StateMachineStep* stepProcessAudio_rovioMicIn;
  TVSI_StateMachineStep* stepDisconnect_rovioMicIn;
  TVSI_StateMachineForSocket* statemRovioSpeakerOut;
  TVSI_StateMachineStep* stepConnect_rovioSpeakerOut;
  TVSI_StateMachineStep* stepTransmitAudio_rovioSpeakerOut;
  TVSI_StateMachineStep* stepDisconnect_rovioSpeakerOut;
  TVSI_StateMachineForSocket* statemSkypeAudioIn_;
  TVSI_StateMachineStep* stepSetAudioInPort_skypeAudioIn;
  TVSI_StateMachineStep* stepAcceptAudio_skypeAudioIn;
  TVSI_StateMachineStep* stepDisconnect_skypeAudioIn;
  TVSI_StateMachineForSocket* statemSkypeAudioOut_;
  TVSI_StateMachineStep* stepSetAudioOutPort_skypeAudioOut;
  TVSI_StateMachineStep* stepTransmitAudio_skypeAudioOut;
  TVSI_StateMachineStep* stepDisconnect_skypeAudioOut;
  TDeviceComponent* devRovioMicIn_;
  TDeviceComponent* devRovioSpeakerOut_;
  TDeviceComponent* devSkypeAudioIn_;
  TDeviceComponent* devSkypeAudioOut_;
  TRequestStepComponent* rqsMonitorRovioActivation;
  TErrorReportRecoverComponent* errConnectionError_;

  // --- operations ---
  // The routing manager the legs use (the process's one when never set). Before a device opens.
  void setAudioConnectionManager(TAudioConnectionManager* routing);
  // Starts the readiness watch; requestID, when not empty, is told the outcome.
  void startReadinessWatch(const std::string& requestID);
  // The four legs' readiness, as the watch reports it.
  bool isRovioMicInReady();
  bool isRovioSpeakerOutReady();
  bool isSkypeAudioInReady();
  bool isSkypeAudioOutReady();
  // The device settings the legs use (read at start-up from the current device).
  const TDeviceConfiguration_remote& deviceConfig() const { return config_; }
  int rtspCSeq() const { return FRtspCSeq; }
  const std::string& rtspSessionID() const { return FRtspSessionID; }
  int64_t micPacketsPosted() const { return micPacketsPosted_; }
  // The lines of the machines' memo (the request result manager's log).
  std::vector<std::string> memoLines();

 protected:
  // Only for the robot "ROVIO_V1": resets the state, reads the device settings, notes the start
  // time and makes the speaker's buffer.
  void startUpForm() override;
  void WMAudioBufferRecorded(TMessage& message);

 private:
  void makeComponents();
  void makeMachines();
  void bindRovioMicIn();
  void bindRovioSpeakerOut();
  void bindSkypeLegs();
  void bindDevices();
  void bindWatchAndErrors();
  void resetState();
  void readDeviceConfig();
  TAudioConnectionManager& routing();

  // One RTSP request written to the microphone's socket (and to the memo).
  void sendRtspMessage(const std::string& message);
  // The whole reply at the front of the microphone's buffer (false: not yet); the audio packets
  // that arrive before it are skipped.
  bool takeRtspReply(std::string& reply);
  // Takes the buffered interleaved packets and posts their samples to the routing manager.
  void processMicAudio();
  // The speaker leg: the next mixed buffer into the speaker's buffer, sent when enough gathered.
  void transmitSpeakerAudio(const IPtr<IAudioBufferMsg>& notice);
  void legStatus(TVSI_StateMachine* machine, const std::string& text);
  // Ends a leg's run from its disconnect step (or stops a run that is still connecting).
  void stopLeg(TVSI_StateMachineForSocket* machine, TVSI_StateMachineStep* disconnect);
  void writeReadinessReport();
  void noteLegFailure(TObject* Sender, bool bErrorOccurred, const IPtr<IErrorObject>& error);

  plat::ThreadChecker thread_;
  TAudioConnectionManager* routing_ = nullptr;
  TDeviceConfiguration_remote config_;
  TDateTime startTime_ = 0;
  // Microphone leg.
  int FRtspCSeq = 0;
  std::string FRtspSessionID;
  std::vector<int16_t> FDecodedSamples;
  std::vector<uint8_t> micPayload_;
  int64_t micPacketsPosted_ = 0;
  // Speaker leg.
  bool FFirstSend = true;
  TAudioFormatSimple FSpeakerFormat{};
  IPtr<TReceiveBufferForClientSocket> FSpeakerBuffer;
  TDateTime FLastSpeakerSend = 0;
  bool FSpeakerSubscribed = false;
  // Transmit-ready flags of the two transmit steps.
  bool FRovioSpeakerTransmitReady = false;
  bool FSkypeTransmitReady = false;
  std::string FWaitingRequestID;
};
