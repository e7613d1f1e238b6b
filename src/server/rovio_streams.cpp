/*
 * Runs the robot's camera, microphone and speaker connections through three streaming clients,
 * whose background threads call the setup and streaming handlers defined here. An operation on the
 * GUI thread copies the host's device configuration under a lock and then starts a client; the
 * setup handler connects with that copy and negotiates the stream. Each pass of a streaming
 * handler reads from the socket, takes out at most one picture or sound packet, and hands it to
 * the shared frame buffer or the sound route and then to the recording writer. The speaker works
 * the other way round: samples are pushed into its client by the caller. Handlers report failure
 * by raising, and the clients' exception event logs the error and passes it on.
 */
#include "server/rovio_streams.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/encodings.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "plat/blocking_socket.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/socket_errors.h"
#include "rtl/sysutils.h"
#include "robot/rovio_mic_packets.h"
#include "robot/rovio_stream_requests.h"
#include "server/server_miscellany.h"
#include "server/server_sound_processing.h"
#include "transport/http_rtsp_response.h"
#include "transport/indy_sending_client.h"
#include "transport/indy_streaming_client.h"
#include "transport/message_accumulator.h"
#include "transport/receive_buffer.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

// Connecting and waiting for a reply block the calling thread, which would freeze the GUI; the
// setup handlers call this before they touch the socket or any stream state.
void requireBackgroundThread(const char* message) {
  if (isMainThread()) throw Exception(message);
}

// A header's value, or "" with found false.
std::string headerValue(const IPtr<IAssociativeArray>& headers, const char* name, bool& found) {
  // A missing header set counts as not found. The flag tells an absent header from one that is
  // there but empty, which the microphone's setup reports as two different errors.
  found = headers && headers->variableExists(name);
  if (!found) return "";
  Variant value;
  headers->getVariable(name, value);
  return value.AsString();
}

}  // namespace

// Searches backwards for the JPEG end marker FF D9 and cuts off whatever follows it. With length
// 10 and the marker at 6 and 7, the search starts at 8, stops at 6 and returns 8. The last marker
// counts, not the first, because an embedded thumbnail can have an end marker of its own.
int32_t rovioPictureLength(const char* data, int32_t length) {
  // Starting at length - 2 keeps data[at + 1] inside the data; for a length of 0 or 1 the loop
  // does not run. The casts matter where char is signed, since a byte FF would then compare as -1.
  for (int32_t at = length - 2; at >= 0; --at)
    if (uint8_t(data[at]) == 0xFF && uint8_t(data[at + 1]) == 0xD9) return at + 2;
  // No end marker: the data is passed on at its full length, not refused.
  return length;
}

// The accumulator starts with an empty delimiter because the boundary is known only from the
// camera's reply. The host is kept as a plain pointer and is also called from the clients'
// background threads, so it must outlive this object and its methods used there must bear such
// calls.
TRovioStreams::TRovioStreams(IRovioStreamsHost* host)
    : host_(host),
      FVideoAccumulator(
          std::make_unique<TMessageAccumulator>("", ROVIO_VIDEO_ACCUMULATOR_CAPACITY)),
      readBuffer_(ROVIO_CAMERA_READ_BYTES),
      FRtspReceiveBuffer(new TReceiveBufferForClientSocket(ROVIO_RTSP_RECEIVE_BUFFER_CAPACITY)) {
  // Checked before the clients are made: a constructor that raises does not run the destructor,
  // which is what deletes them.
  if (!host_) throw Exception("(TRovioStreams.Create) The host is unassigned.");
  // One handler serves all three clients; Sender tells it which of them failed.
  auto onException = [this](TObject* Sender, bool background, Exception* E, bool& raiseIt) {
    onStreamBgException(Sender, background, E, raiseIt);
  };

  // Made without an owner, like the other two, so the destructor has to delete it.
  IndyStreamingClient_videoin_ = new TIndyStreamingClient(nullptr);
  IndyStreamingClient_videoin_->SetName("IndyStreamingClient_videoin_");
  IndyStreamingClient_videoin_->OnBgStreamSetup =
      [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
        IndyStreamingClient_videoin_BgStreamSetup(Sender, http);
      };
  IndyStreamingClient_videoin_->OnBgStreaming =
      [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
        IndyStreamingClient_videoin_BgStreaming(Sender, http);
      };
  IndyStreamingClient_videoin_->OnBgException = onException;

  IndyStreamingClient_audioin_ = new TIndyStreamingClient(nullptr);
  IndyStreamingClient_audioin_->SetName("IndyStreamingClient_audioin_");
  IndyStreamingClient_audioin_->OnBgStreamSetup =
      [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
        IndyStreamingClient_audioin_BgStreamSetup(Sender, http);
      };
  IndyStreamingClient_audioin_->OnBgStreaming =
      [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
        IndyStreamingClient_audioin_BgStreaming(Sender, http);
      };
  IndyStreamingClient_audioin_->OnBgException = onException;

  // This client gets no streaming handler: its data comes from transmitAudioToRobot, not from a
  // read loop.
  IndySendingClient_audioout_ = new TIndySendingClient(nullptr);
  IndySendingClient_audioout_->SetName("IndySendingClient_audioout_");
  IndySendingClient_audioout_->OnBgStreamSetup =
      [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
        IndySendingClient_audioout_BgStreamSetup(Sender, http);
      };
  IndySendingClient_audioout_->OnBgException = onException;
}

// Members are destroyed only after this body has run, so the accumulator, buffers and locks still
// exist while the clients' threads finish.
TRovioStreams::~TRovioStreams() {
  // Each client waits for its threads, which use the state below: the clients go first.
  delete IndySendingClient_audioout_;
  delete IndyStreamingClient_audioin_;
  delete IndyStreamingClient_videoin_;
}

// --- operations for a requester ---

void TRovioStreams::requireRequester(const IPtr<ITinySocketEasyInterface>& requester,
                                     const char* operation) {
  // Called before an operation changes anything, so a missing requester leaves the configuration,
  // the sound chains and the client as they were.
  if (!requester)
    throw Exception(std::string("(TfrmMainHubrion.") + operation +
                    ") The easy tiny socket memo interface is unassigned.");
}

// The host is asked before the lock is taken, so a setup thread waits only for the move. The copy
// is shared by the three streams: starting one also renews what the others use at their next
// setup.
void TRovioStreams::takeDeviceConfig() {
  TDeviceConfiguration_remote config;
  host_->getDeviceConfig(config);
  std::lock_guard lk(configLock_);
  config_ = std::move(config);
}

// Returns a copy, so a setup handler can spend its whole connect on one consistent set of values
// without holding the lock.
TDeviceConfiguration_remote TRovioStreams::deviceConfig() {
  std::lock_guard lk(configLock_);
  return config_;
}

void TRovioStreams::startVideo(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "startVideo");
  host_->selectVideoStreamTab();
  takeDeviceConfig();
  // Read again at each start, so a changed setting takes effect with the next start of the camera.
  // Like the configuration, it must be in place before startStreaming, because the client's thread
  // reads it.
  cameraReadTimeOutMs_ = quickLoadIniVar_integer(
      ROVIO_CAMERA_SETTINGS_SECTION, INI_KEY_CAMERA_READ_TIME_OUT_MS, ROVIO_CAMERA_READ_TIME_OUT_MS);
  // The virtual camera's frame buffer is there from the camera's start, so a preview opened
  // before the first picture arrives finds its device.
  getGlobalSharedMemoryWithMutex();
  IndyStreamingClient_videoin_->startStreaming(requester);
}

void TRovioStreams::stopVideo(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "stopVideo");
  IndyStreamingClient_videoin_->stopStreaming(requester);
}

void TRovioStreams::startAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                                 bool withLocalChains) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "startAudioIn");
  if (withLocalChains && !host_->isAP2APStreamReady())
    host_->startLocalChains();
  takeDeviceConfig();
  IndyStreamingClient_audioin_->startStreaming(requester);
}

void TRovioStreams::stopAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                                bool withLocalChains) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "stopAudioIn");
  IndyStreamingClient_audioin_->stopStreaming(requester);
  // Does not ask for the call's stream as the start does, so chains begun before that stream
  // became ready are stopped too; the call can also come when no chains were started.
  if (withLocalChains) host_->stopLocalChains();
}

void TRovioStreams::startAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                                  bool withLocalChains) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "startAudioOut");
  if (withLocalChains && !host_->isAP2APStreamReady())
    host_->startLocalChains();
  takeDeviceConfig();
  IndySendingClient_audioout_->startStreaming(requester);
}

void TRovioStreams::stopAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                                 bool withLocalChains) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "stopAudioOut");
  IndySendingClient_audioout_->stopStreaming(requester);
  if (withLocalChains) host_->stopLocalChains();
}

void TRovioStreams::restartAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                                   int32_t reconnectDelayMs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "restartAudioIn");
  // Taken afresh, so a changed address or port is used when the connection is set up again. The
  // local sound chains are left alone by a restart.
  takeDeviceConfig();
  IndyStreamingClient_audioin_->restartStreaming(requester, reconnectDelayMs);
}

void TRovioStreams::restartAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                                    int32_t reconnectDelayMs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requireRequester(requester, "restartAudioOut");
  takeDeviceConfig();
  IndySendingClient_audioout_->restartStreaming(requester, reconnectDelayMs);
}

void TRovioStreams::setVideoAdjustments(bool isBrightnessAdjusted, int32_t brightnessBoost,
                                        int32_t contrastAsInt) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  IndyStreamingClient_videoin_->setVideoAdjustments_adjust(isBrightnessAdjusted);
  IndyStreamingClient_videoin_->setVideoAdjustments_brightnessBoost(brightnessBoost);
  IndyStreamingClient_videoin_->setVideoAdjustments_contrastAsInt(contrastAsInt);
}

bool TRovioStreams::isSoundOutToRobotActive() { return IndySendingClient_audioout_->isStreaming(); }

// Sends first and records second: if Send raises, nothing is recorded. The record's time is that
// of queueing, not of playing. The count is in bytes, so 160 samples are passed as 320.
void TRovioStreams::transmitAudioToRobot(const int16_t* samples, int byteCount) {
  IndySendingClient_audioout_->Send(samples, byteCount);
  appendTo(audioOutWriterLock_, FAudioOutWriter, Now(), samples, byteCount);
}

// --- the recording writers ---

void TRovioStreams::setVideoWriter(std::shared_ptr<IRovioRecordingWriter> writer) {
  // Waits for an append in progress to end. The former writer is released under the lock, and
  // destroyed here if this was its last reference; null ends the recording. Each stream has its
  // own lock, so a slow picture write does not hold up the sound.
  std::lock_guard lk(videoWriterLock_);
  FVideoWriter = std::move(writer);
}

void TRovioStreams::setAudioInWriter(std::shared_ptr<IRovioRecordingWriter> writer) {
  std::lock_guard lk(audioInWriterLock_);
  FAudioInWriter = std::move(writer);
}

void TRovioStreams::setAudioOutWriter(std::shared_ptr<IRovioRecordingWriter> writer) {
  std::lock_guard lk(audioOutWriterLock_);
  FAudioOutWriter = std::move(writer);
}

TMovieStorageVideoAdjustments TRovioStreams::getVideoAdjustments() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TIndyStreamingClient* camera = IndyStreamingClient_videoin_;
  TMovieStorageVideoAdjustments adjustments;
  adjustments.adjustmentOn = camera->getVideoAdjustments_adjust();
  adjustments.contrast = camera->getVideoAdjustments_contrastAsInt();
  adjustments.brightnessBoost = camera->getVideoAdjustments_brightnessBoost();
  return adjustments;
}

void TRovioStreams::appendTo(std::mutex& lock, const std::shared_ptr<IRovioRecordingWriter>& writer,
                             TDateTime timestamp, const void* data, int32_t length) {
  // Under the lock for the whole append: the GUI thread closes a writer only after taking it.
  std::lock_guard lk(lock);
  // The writer comes in by reference and is first looked at here, under the lock. A copy taken by
  // the caller beforehand could race with the setter and outlive the exchange.
  if (writer) writer->addRecord(timestamp, data, length);
}

// --- camera ---

void TRovioStreams::IndyStreamingClient_videoin_BgStreamSetup(
    TObject*, const std::shared_ptr<TBlockingSocket>& http) {
  requireBackgroundThread(
      "(IndyStreamingClient_videoin_BgStreamSetup) Main thread detected. This code should not be "
      "running on the main thread.");
  // Part of a picture left from the former connection would otherwise be joined to the first bytes
  // of the new one.
  FVideoAccumulator->clear();
  const TDeviceConfiguration_remote config = deviceConfig();
  http->Connect(config.ipAddress, WORD(config.port));
  http->WriteStr(buildRovioCameraRequest(config));

  std::string response;
  int32_t status = 0;
  std::vector<uint8_t> body;
  IPtr<IAssociativeArray> headers;
  getHttpRtspResponse_indyclient(http.get(), response, status, body, headers);
  if (status != 200)
    throw Exception(
        Format("(IndyStreamingClient_videoin_BgStreamSetup) GetData request to Rovio for receiving "
               "video from its camera failed with response code: %d.",
               {status}));
  bool found = false;
  FVideoContentType = headerValue(headers, "Content-Type", found);
  if (!found)
    throw Exception(
        "(IndyStreamingClient_videoin_BgStreamSetup) GetData response did not contain a header "
        "filed named: Content-Type");
  // From a value such as "multipart/x-mixed-replace;boundary=xyz" the part after the separator,
  // "xyz", becomes the boundary. An empty one is refused, as the delimiter built from it could not
  // tell the pictures apart.
  std::string before;
  splitAtSeparator(FVideoContentType, "boundary=", FVideoBoundary, before, true);
  if (FVideoBoundary.empty())
    throw Exception(
        "(IndyStreamingClient_videoin_BgStreamSetup) The MIME multi-part message boundary string "
        "is empty.");
  // The delimiter is the whole header of a part, not just the boundary, so the part headers do not
  // end up in the picture data.
  FVideoAccumulator->setDelimiter(buildMultipartJpegPartHeader(FVideoBoundary));
}

void TRovioStreams::IndyStreamingClient_videoin_BgStreaming(
    TObject*, const std::shared_ptr<TBlockingSocket>& http) {
  // Taken before the blocking read: a recorded picture carries the time at which its last pass
  // began.
  const TDateTime timestamp = Now();
  // The block is read as it comes; a stream that sends no byte within the time-out is stalled:
  // logged once, then its connection ends and the client asks for the stream again.
  const int32_t timeOutMs = cameraReadTimeOutMs_.load();
  // Zero or a negative setting waits without limit, which turns the stall check off. The limit
  // holds for each single read, not for the whole block.
  http->ReadTimeoutMs = timeOutMs > 0 ? DWORD(timeOutMs) : INFINITE;
  // A read may bring less than asked for, so the loop goes on until the block is full. For a block
  // of 4096 bytes, reads of 1500, 1500 and 1096 would end it. The end of a picture thus waits
  // until later bytes have filled its block.
  for (size_t done = 0; done < readBuffer_.size();) {
    std::string bytes;
    try {
      bytes = http->ReadAvailable(readBuffer_.size() - done);
    } catch (const ESocketException& e) {
      // The flag keeps repeated attempts on a silent camera from logging this line each time. The
      // exception is passed on in every case, so the connection still ends.
      if (e.ErrorCode == WSAETIMEDOUT && !cameraStallLogged_) {
        cameraStallLogged_ = true;
        const std::string text =
            "(TfrmMainHubrion.IndyStreamingClient_videoin_BgStreaming) The camera sent nothing "
            "for " + IntToStr(int64_t(timeOutMs)) +
            " ms: its stream is closed and asked for again.";
        host_->addLogLine(formatDateAndTime(Now()) + " - ERROR: " + text);
        postComponentErrorMessage(text, host_->componentLogName());
      }
      throw;
    }
    // An empty read without an exception means that the camera closed the connection. Without this
    // line done would never grow and the loop would not end.
    if (bytes.empty()) plat::raiseSocketError(WSAEDISCON, "recv");
    std::copy(bytes.begin(), bytes.end(), readBuffer_.begin() + long(done));
    done += bytes.size();
  }
  if (!FVideoAccumulator->lock(ROVIO_ACCUMULATOR_LOCK_WAIT_MS)) {
    OutputDebugString(
        "(TfrmMainHubrion.IndyStreamingClient1BgStreaming) Unable to obtain the lock on the "
        "message accumulator.  Retrying next time data is received.");
    return;
  }
  bool complete = false;
  // The lock is taken by hand, so it has to be released on the exception path as well.
  try {
    int32_t skipped = 0;
    complete = FVideoAccumulator->isLastMessage(readBuffer_.data(), int32_t(readBuffer_.size()),
                                                true, skipped);
  } catch (...) {
    FVideoAccumulator->unlock();
    throw;
  }
  FVideoAccumulator->unlock();
  // The bytes gathered so far stay in the accumulator; a picture larger than one block is put
  // together over several passes.
  if (!complete) return;

  // Only a complete picture rearms the stall message; a few bytes after a reconnect do not.
  cameraStallLogged_ = false;
  const char* picture = FVideoAccumulator->getBuffer();
  const int32_t length = rovioPictureLength(picture, FVideoAccumulator->getDataLength());
  const IPtr<ISharedMemoryWithMutex> frames = getGlobalSharedMemoryWithMutex();
  // The wait is bounded so that a reader holding the area cannot block the camera's thread for
  // good.
  if (!frames->lock(ROVIO_FRAME_BUFFER_LOCK_WAIT_MS))
    throw Exception(
        "(TfrmMainHubrion.IndyStreamingClient1BgStreaming) Unable to lock the shared memory area "
        "for JPEG frames.\r\nWaited for " +
        IntToStr(int64_t(ROVIO_FRAME_BUFFER_LOCK_WAIT_MS)) + " milliseconds.");
  // An area left locked after a failed save would make later lock attempts on it run into their
  // time-out.
  try {
    TIndyStreamingClient* camera = IndyStreamingClient_videoin_;
    frames->saveBuffer_jpeg(picture, length, camera->getVideoAdjustments_adjust(),
                            camera->getVideoAdjustments_contrastAsInt(),
                            camera->getVideoAdjustments_brightnessBoost());
  } catch (...) {
    frames->unlock();
    throw;
  }
  frames->unlock();
  // Done after the frame buffer is released, so a slow recording does not hold up its readers. The
  // picture is recorded as received; the adjustments were handed only to the frame buffer.
  appendTo(videoWriterLock_, FVideoWriter, timestamp, picture, length);
  // Must come last: picture points into the accumulator's buffer, and moving the start of the next
  // picture to the front overwrites it.
  FVideoAccumulator->moveRemainderToFront();
}

// --- microphone ---

void TRovioStreams::rtspExchange(TBlockingSocket& http, const std::string& method,
                                 const std::string& request, IPtr<IAssociativeArray>& headers) {
  // Sends one request and waits for its reply before the next may go out. The method serves only
  // the error text; headers receives this reply's headers, and the body is dropped.
  http.WriteStr(request);
  std::string response, body;
  int32_t status = 0;
  getHttpRtspResponseAsString(&http, response, status, body, headers);
  if (status != 200)
    throw Exception(
        Format("(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup) RTSP %s request "
               "failed.  A valid SUCCESS reply was not received.  Response code: %d",
               {method, status}));
}

void TRovioStreams::IndyStreamingClient_audioin_BgStreamSetup(
    TObject*, const std::shared_ptr<TBlockingSocket>& http) {
  requireBackgroundThread(
      "(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup) Main thread detected. This "
      "code should not be running on the main thread.");
  // The request numbering and the session belong to one connection. Bytes left in the receive
  // buffer would be taken for packets of the new stream.
  FRtspCSeq = 0;
  FRtspSessionID.clear();
  FRtspReceiveBuffer->clear();
  const TDeviceConfiguration_remote config = deviceConfig();
  http->Connect(config.ipAddress, WORD(config.rtspPort));
  // Only the DESCRIBE request is given this header; SETUP and PLAY are built without it.
  const std::string authorization = buildBasicAuthHeader(config.userName, config.password);

  IPtr<IAssociativeArray> headers;
  // The order is fixed by RTSP: the reply to SETUP brings the session ID that PLAY has to name,
  // and the sound starts only after PLAY.
  rtspExchange(*http, "DESCRIBE",
               buildRovioRtspDescribe(config.ipAddress, FRtspCSeq, authorization), headers);
  rtspExchange(*http, "SETUP", buildRovioRtspSetup(config.ipAddress, FRtspCSeq), headers);
  bool found = false;
  FRtspSessionID = headerValue(headers, "Session", found);
  if (!found)
    throw Exception(
        "(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup) Connect failed during RTSP "
        "SETUP request.  The reply is missing a Session ID.");
  if (FRtspSessionID.empty())
    throw Exception(
        "(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup) Connect failed during RTSP "
        "SETUP request.  Empty SESSION ID received in the reply.");

  rtspExchange(*http, "PLAY", buildRovioRtspPlay(config.ipAddress, FRtspCSeq, FRtspSessionID),
               headers);
}

void TRovioStreams::IndyStreamingClient_audioin_BgStreaming(
    TObject*, const std::shared_ptr<TBlockingSocket>& http) {
  TReceiveBufferForClientSocket& buffer = *FRtspReceiveBuffer;
  // Reading no more than the free room keeps the buffer from overflowing: with a capacity of 1000
  // and 900 bytes held, at most 100 are asked for. When it is full the read is skipped, and taking
  // a packet makes room.
  const int32_t room = ROVIO_RTSP_RECEIVE_BUFFER_CAPACITY - buffer.getByteCount();
  if (room > 0) {
    const std::string bytes = http->ReadAvailable(size_t(std::min(ROVIO_MIC_READ_BYTES, room)));
    if (bytes.empty()) plat::raiseSocketError(10101, "recv");  // the robot ended the stream
    buffer.addBuffer(bytes.data(), int32_t(bytes.size()));
  }
  const TRovioMicStep step =
      takeRovioMicPacket(buffer, ROVIO_RTSP_RECEIVE_BUFFER_CAPACITY, micPayload_);
  // A resynchronisation is only counted; the pass then ends without sound.
  if (step == TRovioMicStep::resynchronised) ++micResyncs_;
  if (step != TRovioMicStep::packet || micPayload_.empty()) return;

  // Each A-law byte becomes one 16-bit sample, so a payload of 160 bytes gives 160 samples and a
  // byteCount of 320.
  FMicSamples.resize(micPayload_.size());
  for (size_t i = 0; i < micPayload_.size(); ++i) FMicSamples[i] = aLawToLinear(micPayload_[i]);
  // While auto mute is active its multiplier replaces the microphone volume; the two are not
  // combined. The samples are changed in place, so the recording holds the scaled sound too.
  const long double multiplier =
      host_->isAutoMuteActive() ? host_->autoMuteVolumeMultiplier() : host_->micVolumeMultiplier();
  if (!isUnityMultiplier(multiplier))
    applySoundMultiplier(FMicSamples.data(), FMicSamples.size(), multiplier);

  const int byteCount = int(FMicSamples.size() * sizeof(int16_t));
  routeRovioAudioIn(FMicSamples.data(), byteCount, true);
  // Counts packets handed to the route, including those it dropped for want of a destination.
  ++micPacketsRouted_;
  appendTo(audioInWriterLock_, FAudioInWriter, Now(), FMicSamples.data(), byteCount);
}

// Each packet goes to one destination at most: a session in progress comes before the local
// loudspeaker. The unnamed flag has no effect.
void TRovioStreams::routeRovioAudioIn(const int16_t* samples, int byteCount, bool) {
  if (host_->isRemlinkSessionInProgress()) {
    host_->sendAudioToSkype_direct(samples, byteCount, ROVIO_MIC_SAMPLE_RATE);
    return;
  }
  // Local mode plays through the PC's own loudspeaker chain while it runs.
  if (host_->playRovioAudioInLocally(ROVIO_AUDIO_IN_SENDER_NAME, samples, byteCount)) return;
  // The exchange returns the old value and sets the flag in one step, so only the first dropped
  // packet writes the notice, not each one.
  if (!localChainNoticeGiven_.exchange(true))
    OutputDebugString(
        "(sendRovioAudioInToDest::sendTheAudio) The PC's sound chain is not running: the robot's "
        "microphone sound is dropped while no call is in progress.");
}

// --- speaker ---

void TRovioStreams::IndySendingClient_audioout_BgStreamSetup(
    TObject*, const std::shared_ptr<TBlockingSocket>& http) {
  requireBackgroundThread(
      "(IndySendingClient_audioout_BgStreamSetup) Main thread detected. This code should not be "
      "running on the main thread.");
  const TDeviceConfiguration_remote config = deviceConfig();
  http->Connect(config.ipAddress, WORD(config.port));
  // No reply is read here, unlike in the setups of the camera and the microphone; the samples
  // follow through the sending client.
  http->WriteStr(buildRovioSpeakerRequest(config));
}

// --- background errors ---

void TRovioStreams::onStreamBgException(TObject* Sender, bool, Exception* E,
                                        bool& bRaiseException) {
  // Set before the null check, so the client is told not to raise the error again on either path.
  bRaiseException = false;
  if (!E) return;
  const std::string text = exceptionClassAndMessage(*E);
  host_->addLogLine(formatDateAndTime(Now()) + " - ERROR: " + text);
  postComponentErrorMessage(text, host_->componentLogName());
  IPtr<IErrorObject> errorObject;
  exceptionToErrorObject(*E, GENERAL_ERROR, errorObject);
  // The cast gives null for a sender of another type, and there may be no master connection; in
  // both cases the error is only logged and posted.
  auto* client = dynamic_cast<TIndyStreamingClient*>(Sender);
  const IPtr<ITinySocketEasyInterface> master = host_->getMasterConnection();
  if (client && master) client->sendErrorToRemoteClient(master, errorObject);
}
