/*
 * Shows a coloured LED whose pictures lie in an image list built by the constructor, two for each
 * colour. The colour, the blink timer and the blinking flag all lead to showPhase, which copies
 * the right picture into the image and reports a change of phase or colour. Range checks run
 * before any field is written, so a rejected value leaves the frame as it was.
 */
#include "shellkit/led_with_status_frame.h"

#include "rtl/exception.h"
#include "vcl/graphics.h"
#include "vcl/named_child.h"

namespace {

constexpr int kLEDSize = 13;

// The lit colour of each LED colour: red, blue, orange, green, yellow (the numbers the frames
// that place an LED use). The OFF picture is the same colour at a quarter of its brightness.
constexpr TColor kLitColors[LED_COLOR_COUNT] = {RGB(255, 0, 0), RGB(0, 128, 255), RGB(255, 128, 0),
                                                RGB(0, 255, 0), RGB(255, 255, 0)};

constexpr const char* kColorNames[LED_COLOR_COUNT] = {"red", "blue", "orange", "green", "yellow"};

// Divides each channel as an integer: RGB(255, 128, 0) becomes RGB(63, 32, 0).
TColor dimmed(TColor c) { return RGB(GetRValue(c) / 4, GetGValue(c) / 4, GetBValue(c) / 4); }

}  // namespace

TframeLEDWithStatus::TframeLEDWithStatus(TComponent* AOwner) : TFrame(AOwner) {
  imglstLEDs = new TImageList(this);
  imglstLEDs->SetName("imglstLEDs");
  imglstLEDs->SetSize(kLEDSize, kLEDSize);
  // The order of adding fixes the indices that imageIndexOf computes: dimmed first, then lit.
  // Colour 1 gets its OFF picture at 2 and its ON picture at 3.
  for (TColor lit : kLitColors) {
    addSolidPicture(*imglstLEDs, dimmed(lit));
    addSolidPicture(*imglstLEDs, lit);
  }

  imgLED = newNamedChild<TImage>(this, this, "imgLED");
  imgLED->SetBounds(4, 4, kLEDSize, kLEDSize);
  lblCurrentStatus = newNamedChild<TLabel>(this, this, "lblCurrentStatus");
  lblCurrentStatus->SetCaption("");
  segCountdown = newNamedChild<TSegmentDisplay>(this, this, "segCountdown");

  timBlinker = new TTimer(this);
  timBlinker->SetName("timBlinker");
  timBlinker->SetEnabled(false);
  timBlinker->SetInterval(UINT(blinkSpeedToTimerInterval(blinkSpeed_)));
  timBlinker->OnTimer = [this](TObject* Sender) { blinkerTimer(Sender); };

  // shownColor_ is still -1 here, so this first call counts as a change and reports "LED".
  showPhase(false);
}

TframeLEDWithStatus::~TframeLEDWithStatus() = default;

int32_t TframeLEDWithStatus::imageIndexOf(int32_t color, bool phase) {
  if (color < 0 || color >= LED_COLOR_COUNT)
    throw Exception("(TframeLEDWithStatus.getImageIndex) Invalid LED color.");
  // Colour 3 gives 6 for OFF and 7 for ON.
  return 2 * color + (phase ? 1 : 0);
}

int32_t TframeLEDWithStatus::blinkSpeedToTimerInterval(int32_t speed) {
  switch (speed) {
    case 0: return 100;
    case 1: return 500;
    case 2: return 1000;
    default:
      throw Exception("(TframeLEDWithStatus.blinkSpeedToTimerInterval) Invalid blink speed.");
  }
}

TColor TframeLEDWithStatus::litColorOf(int32_t color) {
  imageIndexOf(color, false);  // raises for a colour out of range
  return kLitColors[color];
}

const char* TframeLEDWithStatus::colorNameOf(int32_t color) {
  imageIndexOf(color, false);
  return kColorNames[color];
}

void TframeLEDWithStatus::showPhase(bool phase) {
  showImageListPicture(*imglstLEDs, getImageIndex(phase), *imgLED);
  // The picture has been copied by now in either case; only the report is skipped when phase and
  // colour are the same as before.
  if (phase == shownPhase_ && ledColor_ == shownColor_) return;
  shownPhase_ = phase;
  shownColor_ = ledColor_;
  PropertyChanged("LED");
}

void TframeLEDWithStatus::setLEDColor(int32_t color) {
  imageIndexOf(color, false);  // raises for a colour out of range
  const bool changed = color != ledColor_;
  ledColor_ = color;
  if (!blinking_)
    showPhase(false);
  else if (changed)
    PropertyChanged("LED");  // the next tick shows it
}

void TframeLEDWithStatus::setBlinking(bool blinking) {
  blinking_ = blinking;
  if (blinking) {
    // A running timer is left alone, so a repeated call with true does not disturb the blink
    // rhythm.
    if (!timBlinker->Enabled()) {
      // The first tick shows OFF again and the second shows ON: at speed 2 the LED first lights
      // about 2000 ms after the start.
      blinkPhase_ = false;
      timBlinker->SetEnabled(true);
      PropertyChanged("LED");
    }
    return;
  }
  timBlinker->SetEnabled(false);
  blinkPhase_ = false;
  showPhase(false);
}

void TframeLEDWithStatus::setBlinkSpeed(int32_t speed) {
  // Worked out before the comparison and the assignment, so an invalid speed raises with nothing
  // changed.
  const int32_t interval = blinkSpeedToTimerInterval(speed);
  if (speed == blinkSpeed_) return;
  blinkSpeed_ = speed;
  timBlinker->SetInterval(UINT(interval));
  PropertyChanged("LED");
}

void TframeLEDWithStatus::blinkerTimer(TObject*) {
  // Shows the stored phase first and flips it afterwards, so blinkPhase_ holds what the next tick
  // will show.
  showPhase(blinkPhase_);
  blinkPhase_ = !blinkPhase_;
}
