#pragma once
// TRovioStreams: the robot's three streams as the server holds them. The camera client reads
// the multipart JPEG stream of GetData.cgi and writes the newest whole picture of each read into
// the shared-memory frame buffer; the microphone client talks RTSP (DESCRIBE, SETUP, PLAY) and
// decodes the interleaved A-law packets, which go to the call in progress (or, with no call, to
// the PC's own sound chain); the sending client carries the speaker's POST, whose body is the
// sound queued by transmitAudioToRobot. Background errors of the three go to the log, the
// component log and, as GENERAL_ERROR, to the master connection. What it needs of the main form
// comes through IRovioStreamsHost.
//
// Threads: made, started, stopped and freed on the GUI thread. The set-up and streaming
// handlers run on the clients' own threads and never touch a GUI object; they reach the host
// only through its any-thread members. The recording writers are handed over under a lock: once
// a setter returns, no stream thread writes to the writer it replaced. transmitAudioToRobot and
// isSoundOutToRobotActive on any thread. No operation waits for a stream's thread (only the
// destructor, which ends the three) and nothing here shows a dialog.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/csv/shared_records.h"
#include "plat/thread_checker.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "robot/rovio_stream_requests.h"
#include "rtl/interfaces.h"
#include "server/rovio_stream_operations.h"
#include "transport/tiny_socket_interfaces.h"

class TBlockingSocket;
class TIndySendingClient;
class TIndyStreamingClient;
class TMessageAccumulator;
class TObject;
class TReceiveBufferForClientSocket;

// What the streams need of the main form. Members marked "any thread" are called on the
// clients' threads and must not wait for the GUI thread.
class IRovioStreamsHost {
 public:
  virtual ~IRovioStreamsHost() = default;
  // GUI thread: the current device's settings (TfrmD::getDeviceConfig of the current alias).
  virtual void getDeviceConfig(TDeviceConfiguration_remote& config) = 0;
  // GUI thread: the call's app-to-app stream is up (FAP2APStreamReady).
  virtual bool isAP2APStreamReady() = 0;
  // GUI thread: shows the "Rovio Video Stream" tab.
  virtual void selectVideoStreamTab() = 0;
  // Any thread: the name the main form logs under in the component log.
  virtual std::string componentLogName() = 0;
  // Any thread: one line for the Log memo (the host hands it to the GUI thread).
  virtual void addLogLine(const std::string& line) = 0;
  // Any thread: the connection that receives status reports and stream errors.
  virtual IPtr<ITinySocketEasyInterface> getMasterConnection() = 0;
  // Any thread, read without a lock: the microphone gain fields.
  virtual bool isAutoMuteActive() = 0;
  virtual long double autoMuteVolumeMultiplier() = 0;
  virtual long double micVolumeMultiplier() = 0;
  // Any thread: a Skype call with a remote user is in progress.
  virtual bool isRemlinkSessionInProgress() = 0;
  // Any thread: 16-bit samples for the call (the call manager's sendAudioToSkype_direct).
  virtual void sendAudioToSkype_direct(const void* buffer, int byteCount, int inputSampleRate) = 0;
  // GUI thread: the PC's own sound chains. Starting never raises (a failure is reported by the
  // host); stopping lets a failure through.
  virtual void startLocalChains() = 0;
  virtual void stopLocalChains() = 0;
  // Any thread: the robot's microphone in local mode, to the PC's loudspeaker chain under the
  // sender's name; false when that chain is not running (the sound is dropped).
  virtual bool playRovioAudioInLocally(const std::string& senderName, const int16_t* samples,
                                       int byteCount) = 0;
};

inline constexpr int32_t ROVIO_CAMERA_READ_BYTES = 5000;
inline constexpr int32_t ROVIO_VIDEO_ACCUMULATOR_CAPACITY = 1000000;
inline constexpr int32_t ROVIO_RTSP_RECEIVE_BUFFER_CAPACITY = 1720;
inline constexpr int32_t ROVIO_MIC_READ_BYTES = 172;
inline constexpr int32_t ROVIO_DEFAULT_RTSP_PORT = 554;
inline constexpr DWORD ROVIO_ACCUMULATOR_LOCK_WAIT_MS = 100;
inline constexpr DWORD ROVIO_FRAME_BUFFER_LOCK_WAIT_MS = 5000;
inline constexpr int ROVIO_MIC_SAMPLE_RATE = 8000;
// The channel of the robot's microphone in the PC's loudspeaker chain: the microphone client's name.
inline constexpr const char* ROVIO_AUDIO_IN_SENDER_NAME = "IndyStreamingClient_audioin_";
// The camera's read time-out: a stream that sends no byte for this long is closed and asked
// for again. An ini setting (section, key), read at each start of the camera.
inline constexpr const char* ROVIO_CAMERA_SETTINGS_SECTION = "ROVIO";
inline constexpr const char* INI_KEY_CAMERA_READ_TIME_OUT_MS = "CameraReadTimeOutMs";
inline constexpr int32_t ROVIO_CAMERA_READ_TIME_OUT_MS = 5000;

// The length of a picture cut from the camera's stream: up to and including its last end
// marker (FF D9), so that the bytes the robot sends between parts while it idles (bare CR LFs)
// are not part of it; the whole length when it holds no end marker. Outside input; never
// raises.
int32_t rovioPictureLength(const char* data, int32_t length);

// The camera's and the speaker's request texts (buildRovioCameraRequest,
// buildRovioSpeakerRequest) and the microphone's RTSP requests are robot control's
// (robot/rovio_stream_requests.h), which the bridge form shares.

class TRovioStreams : public IRovioStreamOperations {
 public:
  // The host must outlive this object.
  explicit TRovioStreams(IRovioStreamsHost* host);
  ~TRovioStreams() override;
  TRovioStreams(const TRovioStreams&) = delete;
  TRovioStreams& operator=(const TRovioStreams&) = delete;

  // --- IRovioStreamOperations ---
  void startVideo(const IPtr<ITinySocketEasyInterface>& requester) override;
  void stopVideo(const IPtr<ITinySocketEasyInterface>& requester) override;
  void startAudioIn(const IPtr<ITinySocketEasyInterface>& requester, bool withLocalChains) override;
  void stopAudioIn(const IPtr<ITinySocketEasyInterface>& requester, bool withLocalChains) override;
  void startAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                     bool withLocalChains) override;
  void stopAudioOut(const IPtr<ITinySocketEasyInterface>& requester, bool withLocalChains) override;
  void restartAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                      int32_t reconnectDelayMs) override;
  void restartAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                       int32_t reconnectDelayMs) override;
  void setVideoAdjustments(bool isBrightnessAdjusted, int32_t brightnessBoost,
                           int32_t contrastAsInt) override;
  bool isSoundOutToRobotActive() override;
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override;

  // --- the recording writers (GUI thread; nil: no recording) ---
  void setVideoWriter(std::shared_ptr<IRovioRecordingWriter> writer) override;
  void setAudioInWriter(std::shared_ptr<IRovioRecordingWriter> writer) override;
  void setAudioOutWriter(std::shared_ptr<IRovioRecordingWriter> writer) override;
  TMovieStorageVideoAdjustments getVideoAdjustments() override;

  // --- the design-time clients ---
  TIndyStreamingClient* IndyStreamingClient_videoin_ = nullptr;
  TIndyStreamingClient* IndyStreamingClient_audioin_ = nullptr;
  TIndySendingClient* IndySendingClient_audioout_ = nullptr;

  // --- their handlers (the clients' threads) ---
  void IndyStreamingClient_videoin_BgStreamSetup(TObject* Sender,
                                                 const std::shared_ptr<TBlockingSocket>& http);
  void IndyStreamingClient_videoin_BgStreaming(TObject* Sender,
                                               const std::shared_ptr<TBlockingSocket>& http);
  void IndyStreamingClient_audioin_BgStreamSetup(TObject* Sender,
                                                 const std::shared_ptr<TBlockingSocket>& http);
  void IndyStreamingClient_audioin_BgStreaming(TObject* Sender,
                                               const std::shared_ptr<TBlockingSocket>& http);
  void IndySendingClient_audioout_BgStreamSetup(TObject* Sender,
                                                const std::shared_ptr<TBlockingSocket>& http);
  void onStreamBgException(TObject* Sender, bool bIsBackgroundThread, Exception* E,
                           bool& bRaiseException);

  // The robot's microphone to the call, or with no call to the PC's own sound chain.
  void routeRovioAudioIn(const int16_t* samples, int byteCount, bool isBackgroundThread);

  // --- the stream state (read by tests once a stream has ended) ---
  const std::string& videoContentType() const { return FVideoContentType; }
  const std::string& videoBoundary() const { return FVideoBoundary; }
  const std::string& rtspSessionID() const { return FRtspSessionID; }
  int rtspCSeq() const { return FRtspCSeq; }
  // Microphone packets handed on, and the byte runs skipped to find the next packet.
  int64_t micPacketsRouted() const { return micPacketsRouted_.load(); }
  int64_t micResyncs() const { return micResyncs_.load(); }

 private:
  static void requireRequester(const IPtr<ITinySocketEasyInterface>& requester,
                               const char* operation);
  // GUI thread: the device settings the next set-ups use.
  void takeDeviceConfig();
  TDeviceConfiguration_remote deviceConfig();
  // One RTSP request written and its reply read; a status other than 200 raises.
  void rtspExchange(TBlockingSocket& http, const std::string& method, const std::string& request,
                    IPtr<IAssociativeArray>& headers);
  void appendTo(std::mutex& lock, const std::shared_ptr<IRovioRecordingWriter>& writer,
                TDateTime timestamp, const void* data, int32_t length);

  IRovioStreamsHost* host_;
  std::mutex configLock_;
  TDeviceConfiguration_remote config_;

  // Camera (its client's thread).
  std::unique_ptr<TMessageAccumulator> FVideoAccumulator;
  std::string FVideoContentType;
  std::string FVideoBoundary;
  std::vector<char> readBuffer_;
  std::atomic<int32_t> cameraReadTimeOutMs_{ROVIO_CAMERA_READ_TIME_OUT_MS};
  bool cameraStallLogged_ = false;  // a stall is logged once, until a picture comes again
  // Microphone (its client's thread).
  int FRtspCSeq = 0;
  std::string FRtspSessionID;
  IPtr<TReceiveBufferForClientSocket> FRtspReceiveBuffer;
  std::vector<int16_t> FMicSamples;
  std::vector<uint8_t> micPayload_;
  std::atomic<int64_t> micPacketsRouted_{0};
  std::atomic<int64_t> micResyncs_{0};
  std::atomic<bool> localChainNoticeGiven_{false};

  std::mutex videoWriterLock_;
  std::shared_ptr<IRovioRecordingWriter> FVideoWriter;
  std::mutex audioInWriterLock_;
  std::shared_ptr<IRovioRecordingWriter> FAudioInWriter;
  // What goes to the robot's speaker (transmitAudioToRobot's threads).
  std::mutex audioOutWriterLock_;
  std::shared_ptr<IRovioRecordingWriter> FAudioOutWriter;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
