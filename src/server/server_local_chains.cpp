/*
 * Builds one capture component and two DirectShow sound chains on it, then starts, stops, flushes
 * and watches them. Robot sound comes in through addRovioAudioIn and goes to the loudspeaker
 * chain, while microphone blocks come from the other chain's grabber callback and go on to the
 * sound processing. doStartStopDirectShowFilterChains is the one place that switches the three
 * components, and the start, stop and shut-down methods differ in what they do with its
 * exceptions. A failing microphone block cannot stop the chains on its own thread, so it queues
 * the stop for the GUI thread, guarded by alive_ and stopQueued_.
 */
#include "server/server_local_chains.h"

#include "foundation/logs/component_log.h"
#include "media/chain_info_frame.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "server/server_sound_processing.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

// The class name and message of what was raised.
void describeError(const std::exception& e, std::string& className, std::string& message) {
  // The cast comes first because the rtl Exception carries its own class name and Message. Other
  // standard exceptions have neither, so they are reported under the plain name "Exception" with
  // their what() text.
  if (const auto* error = dynamic_cast<const Exception*>(&e)) {
    className = error->ClassName();
    message = error->Message;
  } else {
    className = "Exception";
    message = e.what();
  }
}

}  // namespace

// alive_ is shared, not a plain member flag, because a queued stop keeps its own copy and can read
// it after this object is gone.
TServerLocalChains::TServerLocalChains(TComponent* owner, TWinControl* audioInTab,
                                       TServerSoundProcessing& processing)
    : processing_(processing), alive_(std::make_shared<std::atomic<bool>>(true)) {
  DXCaptureFilterComponent1 = new TDXCaptureFilterComponent(owner);
  DXCaptureFilterComponent1->SetName("DXCaptureFilterComponent1");
  DXCaptureFilterComponent1->vsi_WavFmt_NumChannels = 1;
  DXCaptureFilterComponent1->vsi_WavFmt_SampleRate = 8000;
  DXCaptureFilterComponent1->vsi_WavFmt_BitsPerSample = 16;
  DXCaptureFilterComponent1->vsi_BufferLatency_ms = 100;
  DXCaptureFilterComponent1->vsi_KeepBuffersWithZeroDiffSampleTimes = false;
  DXCaptureFilterComponent1->vsi_AcceptStereoAsMonoIfNeeded = true;
  // The VCL calls Loaded by itself after reading a component from a form file. This one is made in
  // code, so the call is made by hand, after the vsi_ values are set.
  DXCaptureFilterComponent1->Loaded();

  DXChainComp_rovmic2spkr_ = new TDXChainComponent_wavaudio(owner);
  DXChainComp_rovmic2spkr_->SetName("DXChainComp_rovmic2spkr_");
  DXChainComp_rovmic2spkr_->vsi_DXCaptureFilterComponent = DXCaptureFilterComponent1;
  DXChainComp_rovmic2spkr_->vsi_RenderDevice = true;
  DXChainComp_rovmic2spkr_->vsi_OutputToFile = true;
  DXChainComp_rovmic2spkr_->vsi_BlockStyle = bsbsEnoughData;
  DXChainComp_rovmic2spkr_->vsi_OnFileWriterConfigured = [this](TDXChain_wavaudio*,
                                                                TOutputFileInfo& file) {
    // The frame is made further down, and not at all without a tab, so the handler has to test the
    // pointer each time it runs.
    if (frameDXChainInfo_rovmic2spkr_)
      frameDXChainInfo_rovmic2spkr_->lblOutputFileName->SetCaption(file.outputFileName);
  };

  DXChainComponent_mic2Rovspkr_ = new TDXChainComponent_wavaudio(owner);
  DXChainComponent_mic2Rovspkr_->SetName("DXChainComponent_mic2Rovspkr_");
  DXChainComponent_mic2Rovspkr_->vsi_DXCaptureFilterComponent = DXCaptureFilterComponent1;
  DXChainComponent_mic2Rovspkr_->vsi_CaptureDevice = true;
  DXChainComponent_mic2Rovspkr_->vsi_OutputToFile = true;
  DXChainComponent_mic2Rovspkr_->vsi_BlockStyle = bsbsDataReady;
  // This callback runs on the chain's streaming thread, so whatever onMicrophoneBlock touches must
  // allow for that.
  DXChainComponent_mic2Rovspkr_->vsi_OnSampleGrabberBuffer = [this](void*, double, void* buffer,
                                                                    int32_t length) {
    onMicrophoneBlock(buffer, length);
  };

  timKludgeFlushAudioIn = new TTimer(owner);
  timKludgeFlushAudioIn->SetName("timKludgeFlushAudioIn");
  timKludgeFlushAudioIn->SetInterval(LOCAL_CHAINS_KLUDGE_FLUSH_INTERVAL_MS);
  timKludgeFlushAudioIn->OnTimer = [this](TObject* sender) { timKludgeFlushAudioInTimer(sender); };
  // The timer runs from here on, even while the chains are stopped; its handler returns early in
  // that case.
  timKludgeFlushAudioIn->SetEnabled(true);

  if (audioInTab) {
    frameDXChainInfo_rovmic2spkr_ = new TframeDXChainInfo(owner);
    frameDXChainInfo_rovmic2spkr_->SetName("frameDXChainInfo_rovmic2spkr_");
    frameDXChainInfo_rovmic2spkr_->SetParent(audioInTab);
    frameDXChainInfo_rovmic2spkr_->SetBounds(8, 8, frameDXChainInfo_rovmic2spkr_->Width(),
                                             frameDXChainInfo_rovmic2spkr_->Height());
    cmdFlushAudioBuffers = newNamedChild<TButton>(owner, audioInTab, "cmdFlushAudioBuffers");
    cmdFlushAudioBuffers->SetCaption("Flush Audio Buffers");
    // The frame starts at 8, so a frame 100 high ends at 108 and the button's top lies at 116, a
    // gap of 8.
    cmdFlushAudioBuffers->SetBounds(8, frameDXChainInfo_rovmic2spkr_->Height() + 16, 129, 25);
    cmdFlushAudioBuffers->OnClick = [this](TObject* sender) { cmdFlushAudioBuffersClick(sender); };
  }
}

// The components are the owner's (they may be gone already): only the queued work is let go.
TServerLocalChains::~TServerLocalChains() { alive_->store(false); }

// Both directions pass through here, and exceptions are left to the callers. The session check
// applies to starting alone, so a running pair can still be stopped during a call. With
// isRemlinkSessionInProgress unset, no session is assumed.
void TServerLocalChains::doStartStopDirectShowFilterChains(bool on) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!switchDxChains) return;
  if (on && isRemlinkSessionInProgress && isRemlinkSessionInProgress())
    throw Exception(
        "(TfrmMainHubrion.doStartStopDirectShowFilterChains) A Remlink session is in progress.");
  OutputDebugString(std::string(on ? "STARTING" : "STOPPING") +
                    " DirectShow filter chains at: " + FormatDateTime("hh:nn:ss:zzz", Now()));
  // Both chains were given this capture component in the constructor, which is why it is switched
  // ahead of them.
  DXCaptureFilterComponent1->setActive(on);
  DXChainComp_rovmic2spkr_->setActive(on);
  DXChainComponent_mic2Rovspkr_->setActive(on);
}

// The refusal during a session is an exception like any other here, so it too ends up in the log
// and the status text instead of reaching the caller.
void TServerLocalChains::startDirectShowChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  try {
    doStartStopDirectShowFilterChains(true);
  } catch (const std::exception& e) {
    std::string className, message;
    describeError(e, className, message);
    const std::string text =
        "(Error type: " + className +
        ") Local audio input and output may be unavailable due to the following DirectShow "
        "error: " +
        message;
    postComponentErrorMessage(text, LOCAL_CHAINS_COMPONENT_LOG_NAME);
    if (onStatusText) onStatusText(text);
  }
}

void TServerLocalChains::stopDirectShowChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  doStartStopDirectShowFilterChains(false);
}

// An exception caught here is logged and goes no further, so the rest of the shut-down can carry
// on.
void TServerLocalChains::stopDirectShowChainsAtShutDown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  try {
    stopDirectShowChains();
  } catch (const std::exception& e) {
    std::string className, message;
    describeError(e, className, message);
    postComponentErrorMessage("(" + className + ") " + message, LOCAL_CHAINS_COMPONENT_LOG_NAME);
  }
}

bool TServerLocalChains::isSpeakerChainActive() { return DXChainComp_rovmic2spkr_->isActive(); }

void TServerLocalChains::cmdFlushAudioBuffersClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A flush makes sense while the chain runs; otherwise the user gets a message box, which the
  // timer's handler deliberately leaves out.
  if (isSpeakerChainActive()) {
    DXChainComp_rovmic2spkr_->flush();
    return;
  }
  vcl::applicationMessageBox(FLUSH_IGNORED_TEXT, FLUSH_IGNORED_CAPTION, MB_OK | MB_ICONWARNING);
}

void TServerLocalChains::timKludgeFlushAudioInTimer(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!isSpeakerChainActive()) return;
  TBufStorCountExtendedRec counts;
  DXChainComp_rovmic2spkr_->getBufStorCountExtended(counts);
  // In the format set in the constructor a second of sound is 8000 x 2 = 16000 bytes, so 2000
  // bytes are 125 ms of delay. Exactly 2000 is left alone; 2001 is flushed.
  if (counts.maxDataBufferCount > LOCAL_CHAINS_KLUDGE_FLUSH_BYTES) DXChainComp_rovmic2spkr_->flush();
}

void TServerLocalChains::refreshChainInfo() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!frameDXChainInfo_rovmic2spkr_) return;
  TBufStorCountExtendedRec counts;
  // With the chain stopped the record stays as it was constructed, and the frame is still
  // refreshed with it and the current time.
  if (isSpeakerChainActive()) DXChainComp_rovmic2spkr_->getBufStorCountExtended(counts);
  frameDXChainInfo_rovmic2spkr_->showCounts(counts, Now());
}

bool TServerLocalChains::addRovioAudioIn(const std::string& senderName, const int16_t* samples,
                                         int byteCount) {
  if (!DXChainComp_rovmic2spkr_->isActive()) return false;
  try {
    // The count is in bytes, not samples: 160 samples of 16 bits are passed as 320.
    DXChainComp_rovmic2spkr_->addData(senderName, samples, byteCount, false);
  } catch (const Exception&) {
    // The chain stopped between the look and the add: the block is dropped like any other.
    if (!DXChainComp_rovmic2spkr_->isActive()) return false;
    // The chain still runs, so the failure has another cause and goes to the caller.
    throw;
  }
  return true;
}

// No exception derived from std::exception leaves this method for the streaming thread that called
// it; it is turned into a queued stop and a report.
void TServerLocalChains::onMicrophoneBlock(void* buffer, int32_t length) {
  try {
    processing_.transmitAudioToRobot(static_cast<const int16_t*>(buffer), length);
  } catch (const std::exception& e) {
    std::string className, message;
    describeError(e, className, message);
    // The streaming thread cannot stop its own chain: the GUI thread does, once.
    if (stopQueued_.exchange(true)) return;
    plat::QueueOnMainThread([this, alive = alive_, className, message] {
      // This test has to come before any member is touched, since this may dangle otherwise. The
      // object is freed on the GUI thread, where this work also runs, so the answer holds until
      // the end of the work.
      if (!alive->load()) return;
      // Cleared before the stop, so that a failure after a later start can queue a stop again.
      stopQueued_.store(false);
      try {
        stopDirectShowChains();
      } catch (const std::exception& stopError) {
        postComponentErrorMessage(stopError.what(), LOCAL_CHAINS_COMPONENT_LOG_NAME);
      }
      // The microphone's error is reported even when the stop itself failed; that second error
      // goes to the component log alone.
      if (onReportError) onReportError(message, className);
    });
  }
}
