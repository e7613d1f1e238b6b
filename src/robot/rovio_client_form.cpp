/*
 * Moves sound between the robot and the audio connection manager through one socket state machine
 * per direction, with two more for the Skype side. In the robot's machines an execute handler
 * connects or sends, and the matching results handler waits for the event that allows the next
 * step. Microphone packets are decoded and posted as broadcaster buffers; speaker buffers are
 * announced by window messages, gathered and then sent. startUpForm must read the configuration
 * before a device starts. The machines share one memo, and a timed watch checks whether all four
 * are ready.
 */
#include "robot/rovio_client_form.h"

#include <algorithm>

#include "foundation/audio/audio_formats.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/encodings.h"
#include "foundation/text/vocabulary.h"
#include "media/audio_buffer_msg.h"
#include "media/audio_connection_manager.h"
#include "media/audio_sample_conversions.h"
#include "plat/socket_state.h"
#include "requests/machine_building.h"
#include "robot/robot_list.h"
#include "robot/rovio_mic_packets.h"
#include "robot/rovio_socket_steps.h"
#include "robot/rovio_stream_requests.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/socket_event_result.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kRovioClientRobot = "ROVIO_V1";

// One format for the microphone's broadcaster, the speaker's listener and the volume meter, so
// they agree on 16-bit mono; a sample is therefore two bytes, which processMicAudio relies on when
// it packs them.
TAudioFormatSimple rovioClientFormat() {
  TAudioFormatSimple format;
  format.sampleRate = ROVIO_CLIENT_SAMPLE_RATE;
  format.bitsPerSample = 16;
  format.numChannels = 1;
  return format;
}

// A reply the robot accepted: its status line is the RTSP success line.
bool isRovioRtspSuccess(const std::string& reply) {
  // rfind with position 0 can only match at the start, which makes it a prefix test. The CRLF
  // belongs to the prefix, so a longer status text after "OK" is refused.
  return reply.rfind(std::string("RTSP/1.0 200 OK") + CRLF, 0) == 0;
}

std::string rovioReplyReceived(const std::string& reply) {
  return std::string(CRLF) + "Reply Received: [" + reply + "]";
}

// The text between "Session: " and the next line end of the reply's head ("" without one).
std::string rovioSessionOf(const std::string& reply) {
  // Cutting at the blank line keeps a "Session: " in the body from matching. Without a blank line
  // find gives npos and substr keeps the whole reply.
  const size_t headEnd = reply.find(std::string(CRLF) + CRLF);
  const std::string head = reply.substr(0, headEnd);
  const size_t at = head.find("Session: ");
  if (at == std::string::npos) return "";
  // 9 is the length of "Session: ". For "Session: 4711" followed by CRLF, from points at the 4 and
  // the result is "4711"; with no line end after it the rest of the head is taken.
  const size_t from = at + 9;
  const size_t to = head.find(CRLF, from);
  return head.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string rovioReadyText(bool ready) { return ready ? "true" : "false"; }

}  // namespace

// The order matters: makeMachines takes the memo from the frame that makeComponents creates, and
// the bind methods set handlers on the steps and devices these two have made. The message handler
// comes last, when the machine it forwards to exists.
TfrmRovioClient::TfrmRovioClient(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmRovioClient");
  SetCaption("Rovio Client");
  restorePositionAtStartUp_ = true;
  makeComponents();
  makeMachines();
  bindRovioMicIn();
  bindRovioSpeakerOut();
  bindSkypeLegs();
  bindDevices();
  bindWatchAndErrors();
  SetMessageHandler(WM_AUDIO_BUFFER_NOTICE, &TfrmRovioClient::WMAudioBufferRecorded);
}

TfrmRovioClient::~TfrmRovioClient() {
  // Uses routing_ rather than routing(), so destruction does not fetch the program-wide manager,
  // and asks for Handle() only when a window exists.
  if (FSpeakerSubscribed && routing_ && HandleAllocated())
    routing_->unsubscribeFromListener(LISTENER_ROVIO_SPEAKER, Handle());
}

void TfrmRovioClient::makeComponents() {
  frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(this);
  frameRequestResultManager1->SetAlign(alClient);
  frameVolumeMeter1 = new TframeVolumeMeter(this);
  frameVolumeMeter1->SetName("frameVolumeMeter1");
  frameVolumeMeter1->SetParent(this);
  frameVolumeMeter1->SetAlign(alTop);
  frameVolumeMeter1->deviceID = BROADCASTER_ROVIO_MICROPHONE;
  cmdTest = addControl<TButton>(this, "cmdTest");
  cmdTest->SetCaption("Test");
  cmdTest->SetAlign(alBottom);

  const auto device = [this](const char* name) {
    auto* d = new TDeviceComponent(this);
    d->SetName(name);
    return d;
  };
  devRovioMicIn_ = device("devRovioMicIn_");
  devRovioSpeakerOut_ = device("devRovioSpeakerOut_");
  devSkypeAudioIn_ = device("devSkypeAudioIn_");
  devSkypeAudioOut_ = device("devSkypeAudioOut_");

  rqsMonitorRovioActivation =
      newNamedChild<TRequestStepComponent>(this, this, "rqsMonitorRovioActivation");
  rqsMonitorRovioActivation->vsi_TimeOutSecs = 5;
  rqsMonitorRovioActivation->vsi_Description =
      "(Is Execute being called?) Monitors the results of establishing the duplex audio "
      "connection between Skype and Rovio, with time-out";
  errConnectionError_ =
      newNamedChild<TErrorReportRecoverComponent>(this, this, "errConnectionError_");
  errConnectionError_->SetHint("Handles connection errors between Rovio and the PC");
}

// The helper takes the machine by reference and the steps by address, so the form's members are
// filled in as it runs. The steps are listed in the order in which the handlers go through them
// with nextStep().
void TfrmRovioClient::makeMachines() {
  const auto machine = [this](TVSI_StateMachineForSocket*& m, const char* name,
                              const char* description, int32_t timeOutSeconds,
                              std::initializer_list<TStepDesign> steps) {
    m = newMachine<TVSI_StateMachineForSocket>(this, this, name, description, timeOutSeconds,
                                               false);
    newSteps(this, m, steps);
    m->setMemoLog(frameRequestResultManager1->memoLog);
    m->vsi_OnCompleted = [this](TObject* Sender, bool bErrorOccurred, TStateMachineStepStatus,
                                const IPtr<IPostMessageUserData>&,
                                const IPtr<IErrorObject>& error) {
      noteLegFailure(Sender, bErrorOccurred, error);
    };
  };
  machine(statemRovioMicIn, "statemRovioMicIn",
          "Sets up and tears down the audio in connection to Rovio's microphone", 0,
          {{&stepConnect_rovioMicIn, "stepConnect_rovioMicIn", 5,
            "Connect to Rovio's microphone to receive audio from it"},
           {&stepDescribeRequest_rovioMicIn, "stepDescribeRequest_rovioMicIn", 5,
            "Sends an RTSP 'describe' request to Rovio"},
           {&stepRTSPSetup_rovioMicIn, "stepRTSPSetup_rovioMicIn", 5,
            "Tell Rovio what RTSP tracks we want"},
           {&stepRequestAudio_rovioMicIn, "stepRequestAudio_rovioMicIn", 5,
            "Request Rovio's microphone input as an RTSP audio stream"},
           {&stepProcessAudio_rovioMicIn, "stepProcessAudio_rovioMicIn", 0,
            "Decompresses the buffers received from Rovio's microphone and posts them to the "
            "Audio Connection Manager"},
           {&stepDisconnect_rovioMicIn, "stepDisconnect_rovioMicIn", 5,
            "Send the RTSP tear down command to Rovioi and then close the socket connection."}});
  machine(statemRovioSpeakerOut, "statemRovioSpeakerOut",
          "Sets up and tears down the audio out connection to Rovio's speaker", 0,
          {{&stepConnect_rovioSpeakerOut, "stepConnect_rovioSpeakerOut", 5,
            "Connect to Rovio's speaker to send audio to it"},
           {&stepTransmitAudio_rovioSpeakerOut, "stepTransmitAudio_rovioSpeakerOut", 0,
            "Transmit audio buffers to Rovio as they are received"},
           {&stepDisconnect_rovioSpeakerOut, "stepDisconnect_rovioSpeakerOut", 0,
            "Close our audio output connection to Rovio's speaker"}});
  machine(statemSkypeAudioIn_, "statemSkypeAudioIn_",
          "Sets up and tears down the audio in connection to Skype", 5,
          {{&stepSetAudioInPort_skypeAudioIn, "stepSetAudioInPort_skypeAudioIn", 5,
            "Tell Skype where to send the caller's audio"},
           {&stepAcceptAudio_skypeAudioIn, "stepAcceptAudio_skypeAudioIn", 0,
            "Accept audio from Skype as it is received"},
           {&stepDisconnect_skypeAudioIn, "stepDisconnect_skypeAudioIn", 5,
            "Close the audio in connection to Skype"}});
  machine(statemSkypeAudioOut_, "statemSkypeAudioOut_",
          "Sets up and tears down the audio out connection to Skype", 5,
          {{&stepSetAudioOutPort_skypeAudioOut, "stepSetAudioOutPort_skypeAudioOut", 5,
            "Tell Skype where to take the audio for the caller from"},
           {&stepTransmitAudio_skypeAudioOut, "stepTransmitAudio_skypeAudioOut", 0,
            "Transmit audio buffers to Skype as they are received"},
           {&stepDisconnect_skypeAudioOut, "stepDisconnect_skypeAudioOut", 5,
            "Close the audio out connection to Skype"}});
}

// --- state ---

void TfrmRovioClient::startUpForm() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  // For another robot the form stays idle: no configuration is read and the meter is not set up.
  // The comparison is exact, so the ini value must be spelled in upper case like the constant.
  if (getCurrentRobotName() != kRovioClientRobot) return;
  resetState();
  readDeviceConfig();
  startTime_ = Now();
  const TAudioFormatSimple format = rovioClientFormat();
  WAVEFORMATEX wave{};
  waveFormatExBuilder(format.numChannels, format.bitsPerSample, format.sampleRate, wave);
  frameVolumeMeter1->initializeMeter(wave, format.sampleRate / 10);
}

// FSpeakerBuffer becomes null and stays so until the speaker's connect step makes one, so
// transmitSpeakerAudio depends on that step. The subscription flag is left alone, because the
// manager may still hold the subscription.
void TfrmRovioClient::resetState() {
  FRtspCSeq = 0;
  FRtspSessionID.clear();
  FDecodedSamples.clear();
  micPacketsPosted_ = 0;
  FFirstSend = true;
  FSpeakerFormat = rovioClientFormat();
  FSpeakerBuffer = nullptr;
  FLastSpeakerSend = 0;
  FRovioSpeakerTransmitReady = false;
  FSkypeTransmitReady = false;
  FWaitingRequestID.clear();
}

// Fills config_, from which the connect steps take address and ports and the request builders the
// user name and password. A raise here also ends startUpForm before the meter is set up.
void TfrmRovioClient::readDeviceConfig() {
  if (!frmD)
    throw Exception("(TfrmRovioClient.readDeviceConfig) The dataset manager is unassigned.");
  frmD->getDeviceConfig("", config_);
}

void TfrmRovioClient::setAudioConnectionManager(TAudioConnectionManager* routing) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  routing_ = routing;
}

// Falls back to the program-wide manager on first use. A manager set by setAudioConnectionManager
// after that serves later calls only; broadcasters and listeners added before stay with the
// earlier one.
TAudioConnectionManager& TfrmRovioClient::routing() {
  if (!routing_) routing_ = &audioConnectionManager();
  return *routing_;
}

std::vector<std::string> TfrmRovioClient::memoLines() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  std::vector<std::string> lines;
  TStrings* memo = frameRequestResultManager1->memoLog->Lines();
  for (int i = 0; i < memo->Count(); ++i) lines.push_back(memo->Strings(i));
  return lines;
}

void TfrmRovioClient::legStatus(TVSI_StateMachine* machine, const std::string& text) {
  setStatusText("(" + machine->Name() + "): " + text);
}

void TfrmRovioClient::noteLegFailure(TObject* Sender, bool bErrorOccurred,
                                     const IPtr<IErrorObject>& error) {
  if (!bErrorOccurred || !error) return;
  std::string message;
  error->getErrorMessage(message);
  auto* machine = dynamic_cast<TVSI_StateMachine*>(Sender);
  if (machine) machine->addMemoLogLine(message);
}

// --- the robot's microphone ---

void TfrmRovioClient::sendRtspMessage(const std::string& message) {
  statemRovioMicIn->addMemoLogLine("Sending RTSP message: " + message);
  statemRovioMicIn->getSocket()->sendText(message);
}

// Returns false while a reply is incomplete; the caller then returns and tries again on the next
// data event, with the bytes still in the buffer. That is how a reply split over several events is
// put together.
bool TfrmRovioClient::takeRtspReply(std::string& reply) {
  const IPtr<IReceiveBufferForClientSocket>& buffer = statemRovioMicIn->getReceiveBuffer();
  // Audio that is still arriving (before a TEARDOWN's reply) is skipped a packet at a time.
  while (buffer->getByteCount() > 0 && buffer->getBuffer()[0] == '$')
    if (takeRovioMicPacket(*buffer, STATE_MACHINE_SOCKET_RECEIVE_BUFFER_SIZE, micPayload_) ==
        TRovioMicStep::waiting)
      return false;
  if (buffer->getByteCount() == 0) return false;
  return buffer->isRtspReplyFullReceived(true, reply);
}

// Takes as many whole packets as the buffer holds, decodes each and posts it as its own buffer.
// Called once when the audio step starts and again on each data event; a packet cut off at the end
// waits for the next call.
void TfrmRovioClient::processMicAudio() {
  const IPtr<IReceiveBufferForClientSocket>& buffer = statemRovioMicIn->getReceiveBuffer();
  int32_t packets = 0;
  // The strict comparison asks for at least one payload byte beyond both heads; with less there is
  // nothing to decode yet.
  while (buffer->getByteCount() > ROVIO_MIC_FRAME_HEAD_BYTES + ROVIO_RTP_HEAD_BYTES) {
    if (buffer->getBuffer()[0] != '$')
      throw Exception(
          "(TfrmRovioClient.stepProcessAudio_rovioMicInProcessResults) First byte of buffer "
          "signature was not $24");
    const TRovioMicStep step =
        takeRovioMicPacket(*buffer, STATE_MACHINE_SOCKET_RECEIVE_BUFFER_SIZE, micPayload_);
    if (step == TRovioMicStep::waiting) break;
    if (step != TRovioMicStep::packet) continue;
    // packets starts at 0 in each call, so the limit holds per event. The increment comes first:
    // the packet that reaches the limit still passes, the one after it raises.
    if (++packets > ROVIO_MIC_PACKETS_PER_EVENT)
      throw Exception(
          "(TfrmRovioClient.stepProcessAudio_rovioMicInProcessResults) Too many audio buffers "
          "found in the receive buffer or an endless loop occurred.");
    // A-law packs a sample into one byte, so the counts match: a payload of 160 bytes gives 160
    // samples and 320 bytes below.
    FDecodedSamples.resize(micPayload_.size());
    for (size_t i = 0; i < micPayload_.size(); ++i)
      FDecodedSamples[i] = aLawToLinear(micPayload_[i]);
    std::vector<uint8_t> bytes(FDecodedSamples.size() * sizeof(int16_t));
    for (size_t i = 0; i < FDecodedSamples.size(); ++i) {
      // Going through uint16_t keeps the sign out of the shift and fixes the order as low byte
      // first on whatever machine. A sample of -2 is 0xFFFE and becomes FE, FF.
      const auto sample = uint16_t(FDecodedSamples[i]);
      bytes[2 * i] = uint8_t(sample & 0xFF);
      bytes[2 * i + 1] = uint8_t(sample >> 8);
    }
    routing().addBuffer(BROADCASTER_ROVIO_MICROPHONE, bytes);
    ++micPacketsPosted_;
  }
}

void TfrmRovioClient::bindRovioMicIn() {
  TVSI_StateMachineForSocket* m = statemRovioMicIn;
  stepConnect_rovioMicIn->OnExecute = rovioStepExecute(stepConnect_rovioMicIn, [this, m]() {
    // The machine can run again, so each connect starts afresh. Bytes left from an earlier run
    // would be read as the first reply, and a stale session ID would let the disconnect step send
    // a TEARDOWN before a new session exists.
    FRtspCSeq = 0;
    FRtspSessionID.clear();
    m->getReceiveBuffer()->clear();
    if (!routing().hasBroadcaster(BROADCASTER_ROVIO_MICROPHONE))
      routing().addStreamingBroadcaster(BROADCASTER_ROVIO_MICROPHONE, rovioClientFormat(),
                                        devRovioMicIn_->device());
    TWSocketExtendedControl* socket = m->getSocket();
    socket->Addr = config_.ipAddress;
    socket->Port = IntToStr(config_.rtspPort);
    legStatus(m, "Opening socket using address(" + socket->Addr + ") and port number(" +
                     socket->Port + ")");
    socket->Connect();
    return IPtr<IStateMachineStepResult>();
  });
  stepConnect_rovioMicIn->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        if (!isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CONNECTED)) return;
        legStatus(m, "Connection established for receiving audio from Rovio.");
        m->nextStep();
      });

  stepDescribeRequest_rovioMicIn->OnExecute =
      rovioStepExecute(stepDescribeRequest_rovioMicIn, [this, m]() {
        // Of the four RTSP requests this is the one built with the user name and password; the
        // later ones get the sequence number and, from PLAY on, the session ID.
        const std::string request = buildRovioRtspDescribe(
            config_.ipAddress, FRtspCSeq, buildBasicAuthHeader(config_.userName, config_.password));
        legStatus(m, "Sending RTSP \"DESCRIBE\" request to Rovio: ");
        sendRtspMessage(request);
        return IPtr<IStateMachineStepResult>();
      });
  stepDescribeRequest_rovioMicIn->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        std::string reply;
        // The event is tested first, so takeRtspReply touches the buffer only when data came in.
        // An incomplete reply returns as well and leaves the step open until the next event or its
        // 5-second time-out.
        if (!isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE) || !takeRtspReply(reply)) return;
        if (!isRovioRtspSuccess(reply))
          throw Exception(
              "(TfrmRovioClient.stepDescribeRequest_rovioMicInProcessResults) Connect failed "
              "during RTSP DESCRIBE request.  Did not receive a valid SUCCESS reply." +
              rovioReplyReceived(reply));
        m->nextStep();
      });

  stepRTSPSetup_rovioMicIn->OnExecute = rovioStepExecute(stepRTSPSetup_rovioMicIn, [this, m]() {
    legStatus(m, "setting up audio track for RTSP streaming with Rovio: ");
    sendRtspMessage(buildRovioRtspSetup(config_.ipAddress, FRtspCSeq));
    return IPtr<IStateMachineStepResult>();
  });
  stepRTSPSetup_rovioMicIn->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        std::string reply;
        if (!isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE) || !takeRtspReply(reply)) return;
        if (!isRovioRtspSuccess(reply))
          throw Exception(
              "(TfrmRovioClient.stepRequestAudio_rovioMicInProcessResults) Connect failed during "
              "RTSP SETUP request.  Did not receive a valid SUCCESS reply." +
              rovioReplyReceived(reply));
        // PLAY and TEARDOWN both carry this ID, so a reply without one ends the run here instead
        // of leading to a PLAY that names no session.
        FRtspSessionID = rovioSessionOf(reply);
        if (FRtspSessionID.empty())
          throw Exception(
              "(TRovioSocketReceiveAudioSM.connectSM) Connect failed during RTSP SETUP request.  "
              "We did not receive a valid SESSION ID in the reply." +
              rovioReplyReceived(reply));
        legStatus(m, "RTSP session ID acquired[" + FRtspSessionID + "].");
        m->nextStep();
      });

  stepRequestAudio_rovioMicIn->OnExecute =
      rovioStepExecute(stepRequestAudio_rovioMicIn, [this, m]() {
        legStatus(m, "requesting audio stream from Rovio.");
        sendRtspMessage(buildRovioRtspPlay(config_.ipAddress, FRtspCSeq, FRtspSessionID));
        return IPtr<IStateMachineStepResult>();
      });
  stepRequestAudio_rovioMicIn->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        std::string reply;
        if (!isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE) || !takeRtspReply(reply)) return;
        if (!isRovioRtspSuccess(reply))
          throw Exception(
              "(TfrmRovioClient.stepRequestAudio_rovioMicInProcessResults) Connect failed during "
              "RTSP PLAY request.  Did not receive a valid SUCCESS reply." +
              rovioReplyReceived(reply));
        // What follows the reply in the buffer is already sound: it stays for the audio step.
        legStatus(m, "Waiting for Audio from Rovio.");
        m->nextStep();
      });

  stepProcessAudio_rovioMicIn->OnExecute = rovioStepExecute(stepProcessAudio_rovioMicIn, [this]() {
    // Sound that came in the same read as the PLAY reply is already in the buffer and may raise no
    // event of its own, so it is handled at once.
    processMicAudio();
    return IPtr<IStateMachineStepResult>();
  });
  stepProcessAudio_rovioMicIn->OnProcessResults =
      rovioStepResults([this](const IPtr<IPostMessageUserData>& intf) {
        if (isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE)) processMicAudio();
      });
  stepProcessAudio_rovioMicIn->OnTimeOut = [m](TObject*, bool&) {
    m->addMemoLogLine("Time-out occurred during stepProcessAudio.");
    return IPtr<IStateMachineStepResult>();
  };

  // TEARDOWN, then the socket closes once the robot answered (or closed first); a robot that
  // says nothing is closed at the step's time-out.
  stepDisconnect_rovioMicIn->OnExecute = rovioStepExecute(stepDisconnect_rovioMicIn, [this, m]() {
    TWSocketExtendedControl* socket = m->getSocket();
    // Without a session there is nothing to tear down, and on a socket that is not connected no
    // reply or closed event can be expected. The step then succeeds at once instead of waiting for
    // its time-out.
    if (FRtspSessionID.empty() || socket->State() != wsConnected) {
      stepDisconnect_rovioMicIn->triggerSuccess(nullptr);
      return IPtr<IStateMachineStepResult>();
    }
    legStatus(m, "sending RTSP TEARDOWN request.");
    sendRtspMessage(buildRovioRtspTeardown(config_.ipAddress, FRtspCSeq, FRtspSessionID));
    return IPtr<IStateMachineStepResult>();
  });
  stepDisconnect_rovioMicIn->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        std::string reply;
        // This takes two events. The reply to TEARDOWN makes us close the socket, and the closed
        // event that follows ends the step; if the robot closes first, the second branch is
        // reached directly. A partial reply matches neither branch and waits.
        if (isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE) && takeRtspReply(reply))
          m->getSocket()->Close();
        else if (isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CLOSED))
          stepDisconnect_rovioMicIn->triggerSuccess(nullptr);
      });
  stepDisconnect_rovioMicIn->OnTimeOut = [this](TObject*, bool& bRaiseException) {
    // Silence from the robot counts as a normal end of the disconnect, so the flag is cleared and
    // a result is built in place of an error.
    bRaiseException = false;
    return stepDisconnect_rovioMicIn->buildStepResult(IPtr<IPostMessageUserData>());
  };
}

// --- the robot's speaker ---

void TfrmRovioClient::transmitSpeakerAudio(const IPtr<IAudioBufferMsg>& notice) {
  // Each notice stands for one queued buffer. It is added to FSpeakerBuffer, and nothing goes to
  // the socket until enough has gathered, so a notice can end without a send.
  const char* where = "(TfrmRovioClient.stepTransmitAudio_rovioSpeakerOutProcessResults) ";
  IPtr<IAudioOverflowErrorMsg> overflowNotice;
  // Overflow can be reported in two ways, by the kind of notice or by the flag from getBuffer;
  // either one raises, before the buffer is added to what is waiting to be sent.
  if (Supports<IAudioOverflowErrorMsg>(notice.get(), overflowNotice))
    throw Exception(std::string(where) + "Audio buffer overflow occurred.");
  if (notice->getListenerID() != LISTENER_ROVIO_SPEAKER)
    throw Exception(std::string(where) +
                    "Received an audio buffer recorded message that is not for Rovio's speaker.  "
                    "Actual listener ID: " +
                    notice->getListenerID());
  std::vector<uint8_t> bytes;
  bool overflowed = false;
  if (!routing().getBuffer(LISTENER_ROVIO_SPEAKER, bytes, overflowed))
    throw Exception(std::string(where) +
                    "Received an audio buffer recorded message but the audio queue was empty.");
  if (overflowed) throw Exception(std::string(where) + "Audio buffer overflow occurred.");
  FSpeakerBuffer->addBuffer(bytes);
  // The first send has its own threshold, 500 ms: with buffers of 100 ms, four are held back and
  // the fifth goes out with them. When the connections have ended no more sound will come to fill
  // the buffer, so a shorter rest is sent too.
  const int32_t threshold = FFirstSend ? ROVIO_SPEAKER_FIRST_SEND_MS : ROVIO_SPEAKER_SEND_MS;
  if (FSpeakerBuffer->getDurationMS(FSpeakerFormat) < threshold && !notice->getConnectionsEnded())
    return;
  std::string text;
  // The request head travels in front of the first sound in one send and is not repeated on that
  // connection.
  if (FFirstSend)
    text = buildRovioSpeakerRequest(config_.ipAddress, config_.userName, config_.password);
  // The string serves as a byte container: the explicit length keeps zero bytes in the samples
  // from ending the text.
  text.append(FSpeakerBuffer->getBuffer(), size_t(FSpeakerBuffer->getByteCount()));
  statemRovioSpeakerOut->getSocket()->sendText(text);
  FFirstSend = false;
  FLastSpeakerSend = Now();
  FSpeakerBuffer->clear();
}

void TfrmRovioClient::bindRovioSpeakerOut() {
  TVSI_StateMachineForSocket* m = statemRovioSpeakerOut;
  stepConnect_rovioSpeakerOut->OnExecute = rovioStepExecute(stepConnect_rovioSpeakerOut, [this,
                                                                                          m]() {
    FFirstSend = true;
    if (!routing().hasListener(LISTENER_ROVIO_SPEAKER))
      routing().addListener(LISTENER_ROVIO_SPEAKER, rovioClientFormat(), ROVIO_SPEAKER_QUEUE_SLOTS,
                            ROVIO_SPEAKER_QUEUE_BUFFER_MS, devRovioSpeakerOut_->device());
    // Read back instead of assumed: a listener that already existed may have another format, and
    // the durations and buffer size are computed from this one.
    FSpeakerFormat = routing().getListenerAudioFormat(LISTENER_ROVIO_SPEAKER);
    // Twice the first send's 500 ms: a mixed buffer that arrives just short of the threshold
    // still fits.
    int32_t frameBytes = 0;
    const int32_t bytes = calculateBufferSizeForDurationMS(
        FSpeakerFormat, 2 * ROVIO_SPEAKER_FIRST_SEND_MS, frameBytes);
    // A new buffer per connect drops what an earlier run left unsent. The floor of 1000 bytes
    // applies only when the computed size is smaller; 1000 ms of 16-bit mono at 8000 samples a
    // second would be 16000 bytes.
    FSpeakerBuffer = IPtr<TReceiveBufferForClientSocket>(
        new TReceiveBufferForClientSocket(std::max<int32_t>(bytes, 1000)));
    // From here on the manager announces sound to this window. The flag records it so that the
    // stop procedure or the destructor, whichever comes first, takes the subscription back.
    routing().subscribeToListener(LISTENER_ROVIO_SPEAKER, Handle(), Name());
    FSpeakerSubscribed = true;
    TWSocketExtendedControl* socket = m->getSocket();
    socket->Addr = config_.ipAddress;
    socket->Port = IntToStr(config_.port);
    legStatus(m, "Opening socket using address(" + socket->Addr + ") and port number(" +
                     socket->Port + ")");
    socket->Connect();
    return IPtr<IStateMachineStepResult>();
  });
  stepConnect_rovioSpeakerOut->OnProcessResults =
      rovioStepResults([this, m](const IPtr<IPostMessageUserData>& intf) {
        if (!isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CONNECTED)) return;
        legStatus(m, "Connection established for sending audio to Rovio.");
        m->nextStep();
      });

  stepTransmitAudio_rovioSpeakerOut->OnExecute = [this](TObject*) {
    // Readiness is a flag set on entering the step and cleared on leaving it, so the device counts
    // as ready only while this step can take sound.
    FRovioSpeakerTransmitReady = true;
    return IPtr<IStateMachineStepResult>();
  };
  stepTransmitAudio_rovioSpeakerOut->OnDeactivate = [this](TObject*) {
    FRovioSpeakerTransmitReady = false;
  };
  stepTransmitAudio_rovioSpeakerOut->OnProcessResults =
      rovioStepResults([this](const IPtr<IPostMessageUserData>& intf) {
        IPtr<IAudioBufferMsg> notice;
        if (Supports<IAudioBufferMsg>(intf.get(), notice)) transmitSpeakerAudio(notice);
      });

  // A graceful close: what is still buffered goes out, then the closed event ends the run.
  stepDisconnect_rovioSpeakerOut->OnExecute =
      rovioStepExecute(stepDisconnect_rovioSpeakerOut, [this, m]() {
        legStatus(m, "Closing our audio output connection to Rovio's speaker.");
        // On a socket that is already closed no closed event would follow, so the step ends
        // itself; otherwise it waits for the event below.
        if (m->getSocket()->State() != wsConnected)
          stepDisconnect_rovioSpeakerOut->triggerSuccess(nullptr);
        else
          m->getSocket()->Close();
        return IPtr<IStateMachineStepResult>();
      });
  stepDisconnect_rovioSpeakerOut->OnProcessResults =
      rovioStepResults([this](const IPtr<IPostMessageUserData>& intf) {
        if (isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CLOSED))
          stepDisconnect_rovioSpeakerOut->triggerSuccess(nullptr);
      });
}

// Carries the manager's notice from the window message to the active step of the speaker machine.
// The posted object is passed on whole, because the step's results handler makes its own check for
// an audio notice.
void TfrmRovioClient::WMAudioBufferRecorded(TMessage& message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  IPtr<IPostMessageUserData> posted;
  parsePostedMessageData(message, WM_AUDIO_BUFFER_NOTICE, posted);
  IPtr<IAudioBufferMsg> notice;
  if (!Supports<IAudioBufferMsg>(posted.get(), notice)) return;
  TDevice* device = devRovioSpeakerOut_->device();
  // A notice counts as unexpected once the device is closed or the machine is idle, so the stop
  // procedure has to unsubscribe before it ends the machine.
  if (!device || !device->opened() || !statemRovioSpeakerOut->isBusy())
    throw Exception(
        "(TfrmRovioClient.WMAudioBufferRecorded) Received audio for the state machine (" +
        statemRovioSpeakerOut->Name() +
        ") when it was not expecting any.  --> Listener ID: " + notice->getListenerID());
  statemRovioSpeakerOut->getIntfRequestStep()->sendResult(posted);
}

// --- the Skype legs: they end with their designed errors ---

void TfrmRovioClient::bindSkypeLegs() {
  // The first step raises unconditionally, so a run of this machine fails before it reaches the
  // accept step. The return type is written out because a lambda that only throws would be deduced
  // as void.
  stepSetAudioInPort_skypeAudioIn->OnExecute =
      rovioStepExecute(stepSetAudioInPort_skypeAudioIn, []() -> IPtr<IStateMachineStepResult> {
        throw Exception(
            "(TfrmRovioClient.stepSetAudioInPort_skypeAudioInExecute) sendIncomingAudioToUs(), in "
            "the "
            "line below, has been changed.");
      });
  stepAcceptAudio_skypeAudioIn->OnProcessResults =
      [](TObject*, const IPtr<IPostMessageUserData>&, TStateMachineStepStatus&,
         IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {};
  stepDisconnect_skypeAudioIn->OnExecute = [this](TObject*) {
    stepDisconnect_skypeAudioIn->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
  stepSetAudioOutPort_skypeAudioOut->OnExecute =
      rovioStepExecute(stepSetAudioOutPort_skypeAudioOut, []() -> IPtr<IStateMachineStepResult> {
        throw Exception(
            "(TfrmRovioClient.stepSetAudioOutPort_skypeAudioOutExecute) sendOutgoingAudioToUs(), "
            "in "
            "the line below, has been changed.");
      });
  stepTransmitAudio_skypeAudioOut->OnExecute = [this](TObject*) {
    FSkypeTransmitReady = true;
    return IPtr<IStateMachineStepResult>();
  };
  stepTransmitAudio_skypeAudioOut->OnDeactivate = [this](TObject*) { FSkypeTransmitReady = false; };
  stepDisconnect_skypeAudioOut->OnExecute = [this](TObject*) {
    stepDisconnect_skypeAudioOut->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
}

// --- devices ---

void TfrmRovioClient::stopLeg(TVSI_StateMachineForSocket* machine,
                              TVSI_StateMachineStep* disconnect) {
  // An idle machine needs no stop, and one already disconnecting must not start that step again,
  // which for the microphone could send a second TEARDOWN. From another step the machine jumps
  // straight to the disconnect.
  if (!machine->isBusy() || machine->activeStep() == disconnect) return;
  machine->setActiveStep(disconnect);
}

void TfrmRovioClient::bindDevices() {
  // The start procedures copy run, because they are called after this method has returned and its
  // local is gone.
  const auto run = [this](TVSI_StateMachine* machine) {
    TExtendedResourceID resourceID;
    getLocalExtendedResourceID(resourceID);
    machine->executeRegular(IPtr<IManageRequestSteps>(frameRequestResultManager1), resourceID,
                            true);
  };
  devRovioMicIn_->startDeviceProc = [this, run](TObject*) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    run(statemRovioMicIn);
  };
  devRovioMicIn_->stopDeviceProc = [this] {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    stopLeg(statemRovioMicIn, stepDisconnect_rovioMicIn);
  };
  devRovioMicIn_->isDeviceReadyFunc = [this] { return isRovioMicInReady(); };

  devRovioSpeakerOut_->startDeviceProc = [this, run](TObject*) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    run(statemRovioSpeakerOut);
  };
  devRovioSpeakerOut_->stopDeviceProc = [this] {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    // Unsubscribing comes first: once the machine has wound down, a further notice would raise in
    // WMAudioBufferRecorded. Clearing the flag keeps a second stop and the destructor from
    // unsubscribing again.
    if (FSpeakerSubscribed) routing().unsubscribeFromListener(LISTENER_ROVIO_SPEAKER, Handle());
    FSpeakerSubscribed = false;
    stopLeg(statemRovioSpeakerOut, stepDisconnect_rovioSpeakerOut);
  };
  devRovioSpeakerOut_->isDeviceReadyFunc = [this] { return isRovioSpeakerOutReady(); };

  devSkypeAudioIn_->startDeviceProc = [](TObject*) {
    throw Exception(
        "(TfrmRovioClient.devSkypeAudioIn_startDeviceProc) The line below is commented out "
        "because the location of the Skype audio port has changed.");
  };
  devSkypeAudioIn_->stopDeviceProc = [this] {
    stopLeg(statemSkypeAudioIn_, stepDisconnect_skypeAudioIn);
  };
  devSkypeAudioIn_->isDeviceReadyFunc = [this] { return isSkypeAudioInReady(); };

  devSkypeAudioOut_->startDeviceProc = [this, run](TObject*) {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    run(statemSkypeAudioOut_);
  };
  devSkypeAudioOut_->stopDeviceProc = [this] {
    stopLeg(statemSkypeAudioOut_, stepDisconnect_skypeAudioOut);
  };
  devSkypeAudioOut_->isDeviceReadyFunc = [this] { return isSkypeAudioOutReady(); };

  for (TDeviceComponent* d :
       {devRovioMicIn_, devRovioSpeakerOut_, devSkypeAudioIn_, devSkypeAudioOut_}) {
    d->BeginLoading();
    d->EndLoading();
  }
}

// A connected socket is not enough: the device is ready only once PLAY was accepted and the audio
// step is active.
bool TfrmRovioClient::isRovioMicInReady() {
  return statemRovioMicIn->isBusy() &&
         statemRovioMicIn->activeStep() == stepProcessAudio_rovioMicIn;
}
bool TfrmRovioClient::isRovioSpeakerOutReady() {
  return statemRovioSpeakerOut->isBusy() && FRovioSpeakerTransmitReady;
}
bool TfrmRovioClient::isSkypeAudioInReady() {
  return statemSkypeAudioIn_->isBusy() &&
         statemSkypeAudioIn_->activeStep() == stepAcceptAudio_skypeAudioIn;
}
bool TfrmRovioClient::isSkypeAudioOutReady() {
  return statemSkypeAudioOut_->isBusy() && FSkypeTransmitReady;
}

// --- the readiness watch and the connection errors ---

void TfrmRovioClient::writeReadinessReport() {
  statemRovioMicIn->addMemoLogLine(
      "Readiness report:  Rovio Mic In ( " + rovioReadyText(isRovioMicInReady()) + ")" + ", " +
      " Rovio Speaker Out ( " + rovioReadyText(isRovioSpeakerOutReady()) + ")" + ", " +
      " Audio FROM Skype ( " + rovioReadyText(isSkypeAudioInReady()) + ")" + ", " +
      " Audio TO Skype ( " + rovioReadyText(isSkypeAudioOutReady()) + ")");
}

void TfrmRovioClient::startReadinessWatch(const std::string& requestID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  // Set before the step runs, since its timer and time-out handlers read it to know whom to tell.
  // With an empty ID the outcome goes only to the memo.
  FWaitingRequestID = requestID;
  TExtendedResourceID resourceID;
  getLocalExtendedResourceID(resourceID);
  rqsMonitorRovioActivation->executeRegular(IPtr<IManageRequestSteps>(frameRequestResultManager1),
                                            resourceID, false, true);
}

void TfrmRovioClient::bindWatchAndErrors() {
  // The watch only reports on its ticks; its execution has nothing to do.
  rqsMonitorRovioActivation->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {};
  // Runs on each tick. It reports first, and then ends the watch only if the four devices are
  // ready on the same tick; one that was ready earlier and dropped out counts as not ready.
  rqsMonitorRovioActivation->vsi_OnTimerExtended = [this](const IPtr<IRequestStep>& step, int32_t,
                                                          int32_t, IPtr<IPostMessageUserData>&,
                                                          TRR_NotificationType&) {
    writeReadinessReport();
    if (!(isRovioMicInReady() && isRovioSpeakerOutReady() && isSkypeAudioInReady() &&
          isSkypeAudioOutReady()))
      return;
    const std::string text =
        "All audio devices are now ready for full duplex Skype/Rovio communication.";
    statemRovioMicIn->addMemoLogLine(text);
    if (!FWaitingRequestID.empty()) {
      statemRovioMicIn->addMemoLogLine("Notifying request ID(" + FWaitingRequestID + " that " +
                                       "all audio devices are now ready for full duplex "
                                       "Skype/Rovio communication.");
      TExtendedResourceID resourceID;
      getLocalExtendedResourceID(resourceID);
      frameRequestResultManager1->processResults(
          FWaitingRequestID, resourceID,
          IPtr<IPostMessageUserData>(new TPostMessageUserData("ISkypeConnectionIsReady")));
    }
    // Ends the watch, so that the time-out handler does not report a failure after the success.
    step->triggerSuccess(nullptr);
  };
  // Reached when the four devices were not ready together in time. The memo gets the line in
  // either case; the failure notice goes only to a request whose ID was given.
  rqsMonitorRovioActivation->vsi_OnTimeOutExtended = [this](const IPtr<IRequestStep>&, bool&) {
    const std::string text = "The attempt to establish Skype/Rovio communication FAILED.";
    statemRovioMicIn->addMemoLogLine(text);
    if (FWaitingRequestID.empty()) return;
    statemRovioMicIn->addMemoLogLine("Notifying request ID(" + FWaitingRequestID +
                                     " that the attempt to establish Skype/Rovio communication "
                                     "failed.");
    frameRequestResultManager1->failureNotificationByRequestID(
        false, FWaitingRequestID,
        IPtr<IErrorObject>(new TErrorObject(text, GENERAL_ERROR, false, false, "", nullptr)));
  };

  errConnectionError_->vsi_Report = [this](TObject*, const IPtr<IUnhandledException>& e) {
    std::string message;
    if (e) e->getErrorMessage(message);
    setStatusText(message, clRed);
    statemRovioMicIn->addMemoLogLine(message);
  };
  // Recovery here is a line in the memo; no machine is restarted or stopped. The microphone is
  // tested first, so with both legs busy the line names it, and with both idle nothing is written.
  errConnectionError_->vsi_Recover = [this](TObject*, const IPtr<IUnhandledException>& e) {
    std::string message;
    if (e) e->getErrorMessage(message);
    if (statemRovioMicIn->isBusy())
      statemRovioMicIn->addMemoLogLine(
          "A connection error occurred concerning Rovio's microphone input: " + message);
    else if (statemRovioSpeakerOut->isBusy())
      statemRovioSpeakerOut->addMemoLogLine(
          "A connection error occurred concerning Rovio's speaker out: " + message);
  };
}
