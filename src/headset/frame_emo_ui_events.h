#pragma once
// TframeEmoUIEvents: the "Events" group of three LEDs that light for half a second on a head
// shake NO ("NO", red), a head shake YES ("YES", green) and a triple blink ("3-BLINK", blue),
// heard through the frame's own headset component, active from the frame start-up.
// Threads: the GUI thread only. It never calls the engine.
#include "foundation/messaging/window_messages.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/timer.h"

class TRoundLED;
class TVSI_EmotivComponent;

inline constexpr UINT EMO_UI_EVENT_LED_MS = 500;

class TframeEmoUIEvents : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoUIEvents, TFrame)
  explicit TframeEmoUIEvents(TComponent* AOwner);

  TGroupBox* grpEvents;
  TRoundLED* ledNo;
  TRoundLED* ledYes;
  TRoundLED* ledTripleBlink;
  TTimer* timNo;
  TTimer* timYes;
  TTimer* timTripleBlink;
  TVSI_EmotivComponent* emoCompMain;

  // Lights the LED for 500 ms.
  void flash(TRoundLED* led);

  void WMInitialize(TMessage& message);
  void notifyShutdown() override;

 private:
  TTimer* timerOf(TRoundLED* led) const;
};
