#pragma once
// TframeRovioCommandMode: shows whether the Rovio is disconnected, connected as a webcam only,
// or connected in command mode (where it may also be driven): a red LED and a segment read-out
// of the mode's name in the mode's colour, and the mode's explanation as the frame's hint. One
// process-wide command mode is kept here; setGlobalCommandMode repaints every live frame with
// it, in creation order. A frame made later shows "DISCONNECTED" until the next repaint.
//
// GUI thread only: the process-wide mode and the list of live frames are touched only there.
// It never paints a mode above 2: it raises.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "shellkit/led_with_status_frame.h"
#include "shellkit/segment_display.h"
#include "vcl/forms.h"

inline constexpr uint8_t ROVIO_COMMAND_MODE_DISCONNECTED = 0;
inline constexpr uint8_t ROVIO_COMMAND_MODE_WEBCAM = 1;
inline constexpr uint8_t ROVIO_COMMAND_MODE_COMMAND = 2;
// The red LED's blink interval.
inline constexpr UINT ROVIO_COMMAND_MODE_BLINK_INTERVAL_MS = 333;
// The read-out's width in characters.
inline constexpr int32_t ROVIO_COMMAND_MODE_SEGMENT_CHARACTERS = 12;

// "DISCONNECTED", "WEBCAM" or "COMMAND MODE"; another mode raises
// "(rovioCommandModeToString) Invalid command mode.".
std::string rovioCommandModeToString(uint8_t mode);

class TframeRovioCommandMode : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeRovioCommandMode, TFrame)
  // Joins the list of live frames, shows "DISCONNECTED" in grey with the LED off.
  explicit TframeRovioCommandMode(TComponent* AOwner);
  ~TframeRovioCommandMode() override;

  // --- design-time components ---
  TframeLEDWithStatus* ledRed;  // red, blinking every 333 ms in command mode
  TSegmentDisplay* segCommandMode;

  // --- the process-wide mode ---
  static uint8_t getGlobalCommandMode();
  // Stores the mode, then repaints every live frame with it (their own commandMode stays).
  static void setGlobalCommandMode(uint8_t mode);
  // The live frames in creation order.
  static std::vector<TframeRovioCommandMode*> liveFrames();

  // --- this frame ---
  // Stores the mode as this frame's and repaints this frame only.
  void setCommandMode(uint8_t mode);
  uint8_t commandMode() const { return commandMode_; }
  // Paints the segment colour, the LED and the hint of the mode, then the segment's caption; a
  // mode above 2 raises "(TframeRovioCommandMode.doUpdateVisibleElements) Invalid command mode."
  // and paints nothing.
  void doUpdateVisibleElements(uint8_t mode);
  void notifyShutdown() override { shutDown_ = true; }
  bool isInitialized() const { return initialized_; }
  bool isShutDown() const { return shutDown_; }

 protected:
  void WMInitialize(TMessage& message);

 private:
  uint8_t commandMode_ = ROVIO_COMMAND_MODE_DISCONNECTED;
  bool initialized_ = false;
  bool shutDown_ = false;
};
