/*
 * Builds the controls both audio frames share and wires each frame's component to them. The host
 * constructor makes the tabs and the memo; the derived constructor then makes its component and
 * passes it to bindComponent, which stores the pointer the exception handler relies on. Events
 * then end as memo lines or are ignored, and exceptions also go to the error log and the remote
 * client.
 */
#include "robot/rovio_audio_host_frames.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "rtl/datetime.h"

TframeRovioAudioHost::TframeRovioAudioHost(TComponent* AOwner) : TFrame(AOwner) {
  pagMain = new TPageControl(this);
  pagMain->SetName("pagMain");
  pagMain->SetParent(this);
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");
  tabDisplay = newTabSheet(this, pagMain, "tabDisplay", "Display");
  memoLog = new TMemo(this);
  memoLog->SetName("memoLog");
  memoLog->SetParent(tabDisplay);
  memoLog->SetAlign(alClient);
  memoLog->SetReadOnly(true);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioAudioHost::WMInitialize);
}

// Must run before the component can raise an event, since ourOnBgException reads component_. The
// lambda holds a bare this, so the component must not outlive the frame.
void TframeRovioAudioHost::bindComponent(TBgRovioSocketComponent* component) {
  component_ = component;
  component_->OnBgException = [this](TObject* Sender, bool background, Exception* E, bool& raise) {
    ourOnBgException(Sender, background, E, raise);
  };
}

void TframeRovioAudioHost::WMInitialize(TMessage&) {
  // A repeated start-up message returns here; otherwise it would clear the lines logged since the
  // first one.
  if (initialized_) return;
  pagMain->SetActivePage(tabDisplay);
  memoLog->Lines()->Clear();
  initialized_ = true;
}

void TframeRovioAudioHost::addToLog(const std::string& line) { memoLog->Lines()->Add(line); }

void TframeRovioAudioHost::ourOnBgException(TObject*, bool, Exception* E, bool& bRaiseException) {
  // Cleared before the null test, so the component is told not to raise even when no exception
  // object came.
  bRaiseException = false;
  if (!E) return;
  addToLog(DateTimeToStr(Now()) + " - ERROR: " + E->Message);
  postComponentErrorMessage(E->Message, component_->Name());
  IPtr<IErrorObject> errorObject;
  exceptionToErrorObject(*E, GENERAL_ERROR, errorObject);
  component_->sendErrorToRemoteClient(errorObject);
}

void TframeRovioAudioHost::ourOnAudioFrame(TObject*, bool, const void*, int32_t) {}

TframeRovioAudioOut::TframeRovioAudioOut(TComponent* AOwner) : TframeRovioAudioHost(AOwner) {
  BgRovioAudioOut1 = new TBgRovioAudioOut(this);
  BgRovioAudioOut1->SetName("BgRovioAudioOut1");
  bindComponent(BgRovioAudioOut1);
  BgRovioAudioOut1->OnConnected = [this](TObject* Sender, bool background) {
    ourOnConnected(Sender, background);
  };
  BgRovioAudioOut1->OnLogLine = [this](TObject*, const std::string& line) { addToLog(line); };
}

void TframeRovioAudioOut::ourOnConnected(TObject*, bool) {}

TframeRovioAudioIn::TframeRovioAudioIn(TComponent* AOwner) : TframeRovioAudioHost(AOwner) {
  BgRovioAudioIn1 = new TBgRovioAudioIn(this);
  BgRovioAudioIn1->SetName("BgRovioAudioIn1");
  bindComponent(BgRovioAudioIn1);
  BgRovioAudioIn1->OnConnected = [this](TObject* Sender, bool background) {
    ourOnConnected(Sender, background);
  };
  BgRovioAudioIn1->OnAudioFrame = [this](TObject* Sender, bool background, const void* buffer,
                                         int32_t numBytes) {
    ourOnAudioFrame(Sender, background, buffer, numBytes);
  };
}

void TframeRovioAudioIn::ourOnConnected(TObject*, bool) {
  addToLog("Connected to Rovio.  Requesting audio stream (microphone)...");
}
