#pragma once
// TServerLocalChains: the server's two local sound chains for the time no Skype call is up, on
// one capture component (1 channel, 8000 Hz, 16 bits, 100 ms, equal sample times dropped, a
// stereo-only device taken as mono): DXChainComp_rovmic2spkr_ plays the robot's microphone on
// the PC's loudspeaker and records it (blocks when enough data is there), and
// DXChainComponent_mic2Rovspkr_ takes the PC's microphone, records it and hands each block to
// the sound processing for the robot's speaker. Also "Flush Audio Buffers", the 5-second flush of
// a loudspeaker channel that holds more than 2000 bytes, and the chain info frame of the
// loudspeaker chain on the "Rovio Audio (In)" tab.
//
// Threads: made, started, stopped, flushed and freed on the GUI thread (a checker holds them to
// the thread that made it). addRovioAudioIn on any thread (the microphone client's); the
// microphone chain's blocks arrive on its streaming thread, whose failures stop the chains from
// the GUI thread (queued there), never from the streaming thread itself.
// Never: a start failure never leaves here (it goes to the status bar and the component log);
// a block on a streaming thread never waits for the GUI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "media/dx_capture_filter.h"
#include "media/dx_chain.h"
#include "plat/thread_checker.h"
#include "vcl/button_controls.h"
#include "vcl/timer.h"

class TServerSoundProcessing;
class TframeDXChainInfo;
class TWinControl;

inline constexpr UINT LOCAL_CHAINS_KLUDGE_FLUSH_INTERVAL_MS = 5000;
// A loudspeaker channel holding more bytes than this is flushed by the 5-second timer.
inline constexpr int32_t LOCAL_CHAINS_KLUDGE_FLUSH_BYTES = 2000;
inline constexpr const char* LOCAL_CHAINS_COMPONENT_LOG_NAME = "DIRECTSHOW";
inline constexpr const char* FLUSH_IGNORED_CAPTION = "Flush Command Ignored";
inline constexpr const char* FLUSH_IGNORED_TEXT = "Rovio is not currently sending audio";

class TServerLocalChains {
 public:
  // The components are owned by owner; the Flush button and the chain info frame are placed on
  // audioInTab (nil: none are made).
  TServerLocalChains(TComponent* owner, TWinControl* audioInTab,
                     TServerSoundProcessing& processing);
  ~TServerLocalChains();
  TServerLocalChains(const TServerLocalChains&) = delete;
  TServerLocalChains& operator=(const TServerLocalChains&) = delete;

  // --- design-time components ---
  TDXCaptureFilterComponent* DXCaptureFilterComponent1;
  TDXChainComponent_wavaudio* DXChainComp_rovmic2spkr_;
  TDXChainComponent_wavaudio* DXChainComponent_mic2Rovspkr_;
  TTimer* timKludgeFlushAudioIn;
  TButton* cmdFlushAudioBuffers = nullptr;
  TframeDXChainInfo* frameDXChainInfo_rovmic2spkr_ = nullptr;
  // "DxChains ON/OFF": the chains start and stop only while it is on.
  bool switchDxChains = true;

  // --- what the form hands in (GUI thread) ---
  // A Skype call is in progress (starting is then refused).
  std::function<bool()> isRemlinkSessionInProgress;
  // The status bar's text.
  std::function<void(const std::string& text)> onStatusText;
  // The Errors box (reportError): text and class name.
  std::function<void(const std::string& text, const std::string& className)> onReportError;

  // --- operations (GUI thread) ---
  // Nothing while the switch is off; starting during a call raises "(TfrmMainHubrion.
  // doStartStopDirectShowFilterChains) A Remlink session is in progress."; the capture
  // component first, then the loudspeaker chain, then the microphone chain.
  void doStartStopDirectShowFilterChains(bool on);
  // Every failure goes to the component log ("DIRECTSHOW") and the status bar as "(Error type:
  // <class>) Local audio input and output may be unavailable due to the following DirectShow
  // error: <message>".
  void startDirectShowChains();
  // Lets a failure through.
  void stopDirectShowChains();
  // At shut-down: a failure is written to the component log instead.
  void stopDirectShowChainsAtShutDown();
  bool isSpeakerChainActive();
  void cmdFlushAudioBuffersClick(TObject* Sender);
  void timKludgeFlushAudioInTimer(TObject* Sender);
  // The loudspeaker chain's counts into the chain info frame (the form's once-a-second timer).
  void refreshChainInfo();

  // --- any thread ---
  // The robot's microphone in local mode: added to the loudspeaker chain under the sender's
  // name while that chain runs (true); dropped otherwise (false).
  bool addRovioAudioIn(const std::string& senderName, const int16_t* samples, int byteCount);

 private:
  void onMicrophoneBlock(void* buffer, int32_t length);

  TServerSoundProcessing& processing_;
  // Cleared when this object goes, so a queued stop finds no chains.
  std::shared_ptr<std::atomic<bool>> alive_;
  std::atomic<bool> stopQueued_{false};
  plat::ThreadChecker ownerThread_;
};
