#pragma once
// TframeLEDWithStatus: an LED in one of five colours with a status text and a countdown read-out.
// The LED shows the pictures of its image list: for colour c the OFF picture at index 2c and the
// ON picture at 2c + 1. A blinking LED shows OFF, ON, OFF... one picture per tick of its blink
// timer (100, 500 or 1000 ms for the blink speeds 0, 1, 2); a steady LED shows the OFF picture
// of its colour.
//
// Every change of what the LED shows (colour, phase, blinking, blink speed) is reported once, as
// the frame's property "LED", so a renderer draws the LED from the frame's own state.
//
// GUI thread only: the blink timer ticks on the thread that made the frame, on plat's clock.
// It never changes its colour, speed or timer when given a value out of range: it raises.
#include <cstdint>
#include <string>

#include "shellkit/image_list.h"
#include "shellkit/segment_display.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

// The LED colours 0 .. LED_COLOR_COUNT - 1.
inline constexpr int32_t LED_COLOR_COUNT = 5;

class TframeLEDWithStatus : public TFrame {
 public:
  RTL_CLASS_NAME(TframeLEDWithStatus, TFrame)
  // Colour 0, blink speed 2, not blinking, the OFF picture shown, an empty status, countdown "0".
  explicit TframeLEDWithStatus(TComponent* AOwner);
  ~TframeLEDWithStatus() override;

  // --- design-time components ---
  TImage* imgLED;
  TLabel* lblCurrentStatus;
  TSegmentDisplay* segCountdown;
  TTimer* timBlinker;
  TImageList* imglstLEDs;  // the ten pictures of the five colours

  // 0..4; shown at once unless blinking. Another value raises the image-index error and keeps
  // the colour.
  void setLEDColor(int32_t color);
  int32_t getLEDColor() const { return ledColor_; }
  void setStatusText(const std::string& text) { lblCurrentStatus->SetCaption(text); }
  std::string getStatusText() const { return lblCurrentStatus->Caption(); }
  // True starts the blink timer (when it is not running); false stops it and shows OFF.
  void setBlinking(bool blinking);
  bool isBlinking() const { return blinking_; }
  // 0..2: sets the blink timer's interval. Another speed raises "(TframeLEDWithStatus.
  // blinkSpeedToTimerInterval) Invalid blink speed." and leaves speed and interval as they were.
  void setBlinkSpeed(int32_t speed);
  int32_t getBlinkSpeed() const { return blinkSpeed_; }
  void setCountdown(int32_t value) { segCountdown->SetValue(value); }
  // The picture index of the colour for a phase (OFF false, ON true); a colour outside 0..4
  // raises "(TframeLEDWithStatus.getImageIndex) Invalid LED color.".
  int32_t getImageIndex(bool phase) const { return imageIndexOf(ledColor_, phase); }
  static int32_t blinkSpeedToTimerInterval(int32_t speed);
  // True while the ON picture shows.
  bool isLit() const { return shownPhase_; }
  // The ON colour of an LED colour and its name ("red", "blue", "orange", "green", "yellow");
  // a colour outside 0..4 raises as getImageIndex does.
  static TColor litColorOf(int32_t color);
  static const char* colorNameOf(int32_t color);

 protected:
  static int32_t imageIndexOf(int32_t color, bool phase);

 private:
  void blinkerTimer(TObject* Sender);
  void showPhase(bool phase);

  int32_t ledColor_ = 0;
  bool blinking_ = false;
  int32_t blinkSpeed_ = 2;
  bool blinkPhase_ = false;  // the phase the next tick shows
  bool shownPhase_ = false;  // the phase and colour shown now
  int32_t shownColor_ = -1;
};
