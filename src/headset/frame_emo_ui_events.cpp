/*
 * Turns three headset events into short flashes of three LEDs. The constructor builds each LED
 * with its label and its own timer from one table, then ties the component's events to flash.
 * Flash lights the LED and starts its timer, whose tick puts it out again, so the three run
 * independently.
 */
#include "headset/frame_emo_ui_events.h"

#include "headset/round_led.h"
#include "headset/vsi_emotiv_component.h"
#include "vcl/label.h"
#include "vcl/named_child.h"

TframeEmoUIEvents::TframeEmoUIEvents(TComponent* AOwner) : TFrame(AOwner) {
  SetWidth(200);
  SetHeight(48);
  grpEvents = newNamedChild<TGroupBox>(this, this, "grpEvents");
  grpEvents->SetCaption("Events");
  grpEvents->SetAlign(alClient);
  // Holds the addresses of the member pointers, so the loop below can fill in the members
  // themselves.
  const struct {
    TRoundLED** led;
    TTimer** timer;
    const char* name;
    const char* caption;
    TColor on;
    TColor off;
  } leds[] = {
      {&ledNo, &timNo, "ledNo", "NO", clRed, clMaroon},
      {&ledYes, &timYes, "ledYes", "YES", clLime, clGreen},
      {&ledTripleBlink, &timTripleBlink, "ledTripleBlink", "3-BLINK", clBlue, clNavy},
  };
  int left = 8;
  // Columns are 64 pixels wide: the LEDs stand at 8, 72 and 136, each label 18 further right.
  for (const auto& l : leds) {
    *l.led = newNamedChild<TRoundLED>(this, grpEvents, l.name);
    (*l.led)->SetBounds(left, 20, 14, 14);
    (*l.led)->setOnOffColors(l.on, l.off);
    auto* caption = newNamedChild<TLabel>(this, grpEvents, std::string("lbl") + l.name);
    caption->SetCaption(l.caption);
    caption->SetBounds(left + 18, 21, 44, 13);
    *l.timer = new TTimer(this);
    (*l.timer)->SetName(std::string("tim") + l.name);
    (*l.timer)->SetEnabled(false);
    (*l.timer)->SetInterval(EMO_UI_EVENT_LED_MS);
    // Local copies for the handler to capture, since the table is gone once the constructor
    // returns.
    TRoundLED* led = *l.led;
    TTimer* timer = *l.timer;
    timer->OnTimer = [led, timer](TObject*) {
      // Switching itself off makes the timer fire once per flash.
      timer->SetEnabled(false);
      led->setLit(false);
    };
    left += 64;
  }
  emoCompMain = new TVSI_EmotivComponent(this);
  emoCompMain->SetParent(this);
  emoCompMain->vsi_OnHeadshakeNO = [this](TVSI_EmotivComponent*) { flash(ledNo); };
  emoCompMain->vsi_OnHeadshakeYES = [this](TVSI_EmotivComponent*) { flash(ledYes); };
  emoCompMain->vsi_OnTripleBlink = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) {
    flash(ledTripleBlink);
  };
  emoCompMain->initializeDynamicInstance("emoCompMain");
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoUIEvents::WMInitialize);
}

TTimer* TframeEmoUIEvents::timerOf(TRoundLED* led) const {
  // Any LED other than the first two falls through to the triple blink timer.
  return led == ledNo ? timNo : led == ledYes ? timYes : timTripleBlink;
}

void TframeEmoUIEvents::flash(TRoundLED* led) {
  led->setLit(true);
  TTimer* timer = timerOf(led);
  // Off and on again restarts the interval: a second event 300 ms into a flash keeps the LED lit
  // until 800 ms.
  timer->SetEnabled(false);
  timer->SetEnabled(true);
}

void TframeEmoUIEvents::WMInitialize(TMessage& message) {
  message.Result = 1;
  emoCompMain->setActive(true);
}

void TframeEmoUIEvents::notifyShutdown() { emoCompMain->setActive(false); }
