#pragma once
// TframeEmoGyroLeftRightTurn: the frame that shows the driving direction chosen by head movement:
// five direction buttons (the current one flashes red and white), the virtual cursor as a
// 15-character segment text, the X and Y sensitivity knobs, the head movement to turn ratio bar,
// the "Ignore U/D" LED (lit while left-right movement dominates) and the "Breakpoint", "Speed
// Boost" and "Act" check boxes. Every frame of the program shows the one shared state of
// TEmoGyroTurnsEventHost (made by the first frame's start-up, freed with the last frame) and,
// while active, reports its events through its own TFrameEmoGyroLeftRightTurn_events.
// A knob, bar or check box change is stored in the shared settings (and the ini file) and moves
// the same control of every other frame; an X sensitivity of 0 is refused: the knob goes back.
// Threads: the GUI thread only. It never talks to the engine itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "headset/emo_gyro_turns_event_host.h"
#include "shellkit/color_button.h"
#include "shellkit/segment_display.h"
#include "vcl/button_controls.h"
#include "vcl/component.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/tab_controls.h"
#include "vcl/track_bar.h"

using TOnGyroTurnDirChanged = std::function<void(TObject* Sender, int32_t theCurrentTurndir)>;
using TOnGyroNudgeTurn_begin =
    std::function<void(TObject* Sender, int32_t theCurrentTurndir, int32_t nudgeTurnSpeed)>;
using TOnGyroNudgeTurn_end = std::function<void(TObject* Sender, int32_t theCurrentTurndir)>;

// The events a turns frame publishes to its host.
class TFrameEmoGyroLeftRightTurn_events : public TComponent {
 public:
  RTL_CLASS_NAME(TFrameEmoGyroLeftRightTurn_events, TComponent)
  explicit TFrameEmoGyroLeftRightTurn_events(TComponent* AOwner) : TComponent(AOwner) {}
  TOnGyroTurnDirChanged OnGyroTurnDirChanged;
  TOnGyroNudgeTurn_begin OnGyroNudgeTurn_begin;
  TOnGyroNudgeTurn_end OnGyroNudgeTurn_end;
};

inline constexpr int32_t EMO_GYRO_CURSOR_CHARACTERS = 15;
inline constexpr TColor EMO_GYRO_FLASH_COLOR = TColor(0x000000FF);    // red
inline constexpr TColor EMO_GYRO_RESTING_COLOR = TColor(0x00FFFFFF);  // white
inline constexpr TColor EMO_GYRO_LED_ON_COLOR = TColor(0x0000FF00);   // lime
inline constexpr TColor EMO_GYRO_LED_OFF_COLOR = TColor(0x00008000);  // green

// The cursor text: N characters, "T" at the cursor's place between -2 and +2 X sensitivities,
// "[" and "]" at the edges of the centre zone. A range (4 * X sensitivity) that is not positive
// or an even N raises.
std::string virtualCursorCaption(int32_t cursorX, int32_t sensitivityX, int32_t characters);

class TframeEmoGyroLeftRightTurn : public TFrame,
                                   public IEmoGyroTurnsView,
                                   public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoGyroLeftRightTurn, TFrame)
  // Enters the process-wide list of turns frames.
  explicit TframeEmoGyroLeftRightTurn(TComponent* AOwner);
  // Leaves the list; the last frame gone frees the shared state.
  ~TframeEmoGyroLeftRightTurn() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TColorButton* cmdForwardButton;
  TColorButton* cmdArrowLeft;
  TColorButton* cmdArrowRight;
  TColorButton* cmdCameraUp;
  TColorButton* cmdCameraDown;
  TTrackBar* knobGyroXSensitivity;
  TTrackBar* knobGyroYSensitivity;
  TLabel* lblGyroYSensitivity;
  TTrackBar* trkbarHeadMovementRatio;
  TLabel* lblHeadMovementRatio;
  TSegmentDisplay* segVirtualCursorX;
  TPanel* ledIgnoreUpDown;
  TLabel* lblIgnoreUpDown;
  TCheckBox* chkBreakpoint;
  TCheckBox* chkSpeedBoost;
  TCheckBox* chkActive;
  TFrameEmoGyroLeftRightTurn_events* events;

  // --- operations ---
  // See the header comment; no shared state raises "(TframeEmoGyroLeftRightTurn.setActive) The
  // global Emotiv component was never assigned.".
  void setActive(bool value);
  bool isActive() const { return active_; }
  bool isStarted() const { return started_; }
  int32_t getTurnDirection() const;
  void setTurnDirection(int32_t direction);
  void resetVirtualCursor();
  bool isSpeedBoostOn() const;
  // Whether the LED is lit.
  bool isIgnoreUpDownLit() const { return ledIgnoreUpDown->Color() == EMO_GYRO_LED_ON_COLOR; }
  // Marks the frame not started; the last started frame's notification frees the shared state.
  void notifyShutdown() override;

  // Every turns frame of the program, in creation order.
  static const std::vector<TframeEmoGyroLeftRightTurn*>& allFrames();

  // Frame start-up (1035): the first frame makes the shared state; "Act" becomes visible.
  void WMInitialize(TMessage& message);

  // --- IEmoGyroTurnsView ---
  bool isTurnsViewActive() const override { return active_; }
  void repaintTurnButtons() override;
  void refreshCursorDisplay() override;
  void fireGyroTurnDirChanged(int32_t direction) override;
  void fireGyroNudgeTurnBegin(int32_t direction, int32_t speed) override;
  void fireGyroNudgeTurnEnd(int32_t direction) override;
  void clearBreakpointCheck() override;

 private:
  void makeComponents();
  // Where the Display tab's controls sit, so that none covers another.
  void layOutDisplay();
  void showSettings(const TEmoGyroTurnSettings& settings);
  void paintButtonsWhite();
  TColorButton* buttonOfDirection(int32_t direction) const;
  // Stores the control's new position through the host's setter, or puts the control back when
  // the setter refuses it; then the other frames follow.
  void settingControlChange(TTrackBar* control, bool (TEmoGyroTurnsEventHost::*store)(int32_t),
                            int32_t TEmoGyroTurnSettings::*field);
  void knobGyroXSensitivityChange(TObject* Sender);
  void knobGyroYSensitivityChange(TObject* Sender);
  void trkbarHeadMovementRatioChange(TObject* Sender);
  void chkSpeedBoostClick(TObject* Sender);
  void chkBreakpointClick(TObject* Sender);
  void segVirtualCursorXClick(TObject* Sender);
  // Shows the shared settings on every other frame.
  void showSettingsOnOtherFrames();

  bool active_ = false;
  bool started_ = false;
};
