#pragma once
// TframeRovioAudioOut and TframeRovioAudioIn: the two small frames that host the socket-based
// Rovio audio components on the main form (BgRovioAudioOut1, BgRovioAudioIn1), with the tabs
// "Components" and "Display" and a log memo. Their handlers are bound to their component's
// events: a background exception is written to the memo and the component error log and goes
// to the component's start requester as an error object; the audio-in frame writes that it is
// connected; the audio-out frame shows its component's log lines.
//
// GUI thread only; the frame start-up message (0x40B) runs once. The frames never start their
// components.
#include <cstdint>
#include <string>

#include "robot/bg_rovio_socket_components.h"
#include "rtl/exception.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

// What the two frames share.
class TframeRovioAudioHost : public TFrame {
 public:
  RTL_CLASS_NAME(TframeRovioAudioHost, TFrame)

  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TMemo* memoLog;

  bool isInitialized() const { return initialized_; }

  // Writes "<date and time> - ERROR: " + message to the memo and the component error log,
  // clears bRaiseException and hands the component a "GENERAL_ERROR" error object for its start
  // requester.
  void ourOnBgException(TObject* Sender, bool bIsBackgroundThread, Exception* E,
                        bool& bRaiseException);
  // The main form forwards the audio frames here; nothing is done with them.
  void ourOnAudioFrame(TObject* Sender, bool bIsBackgroundThread, const void* pAudioBuffer,
                       int32_t numBytes);

 protected:
  explicit TframeRovioAudioHost(TComponent* AOwner);
  // The frame's component (made and owned by the frame): its exceptions come here.
  void bindComponent(TBgRovioSocketComponent* component);
  void WMInitialize(TMessage& message);
  void addToLog(const std::string& line);

 private:
  TBgRovioSocketComponent* component_ = nullptr;  // owned by the frame
  bool initialized_ = false;
};

class TframeRovioAudioOut : public TframeRovioAudioHost {
 public:
  RTL_CLASS_NAME(TframeRovioAudioOut, TframeRovioAudioHost)
  explicit TframeRovioAudioOut(TComponent* AOwner);

  TBgRovioAudioOut* BgRovioAudioOut1;

  void ourOnConnected(TObject* Sender, bool bIsBackgroundThread);
};

class TframeRovioAudioIn : public TframeRovioAudioHost {
 public:
  RTL_CLASS_NAME(TframeRovioAudioIn, TframeRovioAudioHost)
  explicit TframeRovioAudioIn(TComponent* AOwner);

  TBgRovioAudioIn* BgRovioAudioIn1;

  // Writes "Connected to Rovio.  Requesting audio stream (microphone)...".
  void ourOnConnected(TObject* Sender, bool bIsBackgroundThread);
};
