#pragma once
// TEmoGyroTurnsEventHost: the one state that every gyro left/right turns frame of the program
// shares, and the logic that turns head movement into a driving direction. It owns the hidden
// Expressiv component "gEmoExpComp_emogyroxturn" and answers its gyro lines, its gyro inactivity
// (the head at rest for 1000 ms) and its head shakes:
// - the direction from the X and Y sums of the last 500 ms: left or right when the X sum passes
//   the X sensitivity and left-right movement dominates (its slope more than 3.0 times the up-down
//   slope) or the Y sum stays within the Y sensitivity, else camera up or down from the Y sum;
//   a head shake selects backward and holds it until the head rests; a rest in the centre
//   selects forward (camera up survives it);
// - the virtual cursor (sum of the X deltas above the noise threshold 8) and its zone;
// - nudge turns: a new left or right movement starts one that lasts 100 ms plus |X| * ratio / 50
//   ms per delta; a reversal that is only the head bouncing back (the bounce filter) starts none.
// The frames see it through IEmoGyroTurnsView: it repaints them and fires their events (the
// events reach active frames only). The data log is written only when the ini file switches the
// class "TframeEmoGyroLeftRightTurn" on (TEmotivDataLog), into the file of the component's name.
// Threads: the GUI thread only: lines, timers and the frames' calls all arrive there; nothing is
// locked. It never talks to the engine and never blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stats/duration_based_averages.h"
#include "headset/emo_gyro_turn_settings.h"
#include "headset/emo_lines.h"
#include "rtl/datetime.h"
#include "vcl/component.h"

class TEmotivDataLog;
class TTimer;
class TVSI_EmoExpressivComponent;
class TVSI_EmotivComponent;

inline constexpr const char* EMO_GYRO_TURNS_COMPONENT_NAME = "gEmoExpComp_emogyroxturn";
inline constexpr const char* EMO_GYRO_TURNS_EVENT_HOST_NAME = "gEmoGyroTurnsEventHost";
inline constexpr const char* EMO_GYRO_TURNS_FLASH_TIMER_NAME = "gTimFlash_EmoGyroLeftRightTurn";
inline constexpr const char* EMO_GYRO_TURNS_NUDGE_TIMER_NAME =
    "gTimExpireNudgeTurn_EmoGyroLeftRightTurn";
// The class whose data log switch (ini section EMOTIV_DATA_LOGS) turns the log on.
inline constexpr const char* EMO_GYRO_TURNS_DATA_LOG_CLASS = "TframeEmoGyroLeftRightTurn";

inline constexpr int32_t EMO_GYRO_TURNS_SUM_WINDOW_MS = 500;
inline constexpr int32_t EMO_GYRO_TURNS_SHORT_SUM_WINDOW_MS = 120;
inline constexpr int32_t EMO_GYRO_TURNS_BOUNCE_WINDOW_MS = 100;
inline constexpr int32_t EMO_GYRO_TURNS_SUM_CAPACITY = 100;
inline constexpr int32_t EMO_GYRO_NOISE_THRESHOLD_X = 8;
inline constexpr double EMO_GYRO_SLOPE_NOISE_BAND = 7.0;
inline constexpr int32_t EMO_GYRO_MIN_SLOPE_POINTS = 3;
inline constexpr double EMO_GYRO_X_TO_Y_DOMINANCE_RATIO = 3.0;
inline constexpr int32_t EMO_GYRO_NUDGE_BASE_MS = 100;
inline constexpr int32_t EMO_GYRO_NUDGE_SPEED = 1;
inline constexpr int32_t EMO_GYRO_FLASH_MS = 1000;
inline constexpr int32_t EMO_GYRO_NUDGE_TIMER_MS = 50;

// The cursor zones.
inline constexpr int32_t EMO_GYRO_CURSOR_ZONE_LEFT = 1;
inline constexpr int32_t EMO_GYRO_CURSOR_ZONE_CENTER = 2;
inline constexpr int32_t EMO_GYRO_CURSOR_ZONE_RIGHT = 3;

// One gyro sample: its moment and X delta.
struct TGyroXSample {
  TDateTime timestamp = 0;
  double x = 0;
};

// What the host asks of each frame.
class IEmoGyroTurnsView {
 public:
  virtual ~IEmoGyroTurnsView() = default;
  // Events and button colours reach active views only.
  virtual bool isTurnsViewActive() const = 0;
  // The five buttons, the LED and the cursor display.
  virtual void repaintTurnButtons() = 0;
  // The cursor display only.
  virtual void refreshCursorDisplay() = 0;
  virtual void fireGyroTurnDirChanged(int32_t direction) = 0;
  virtual void fireGyroNudgeTurnBegin(int32_t direction, int32_t speed) = 0;
  virtual void fireGyroNudgeTurnEnd(int32_t direction) = 0;
  // Unticks the view's "Breakpoint" check box (the host has cleared its flag).
  virtual void clearBreakpointCheck() = 0;
};

// --- the pieces of the logic, on their own ---

// The least-squares slope of the run of values of the newest value's sign, newest first, each
// at least 7.0 in magnitude and moved 7.0 towards zero, against the positions 1, 2, 3...; false
// when fewer than 3 values are given or kept.
bool gyroSumRunSlope(const std::vector<double>& valuesOldestFirst, double& slope);
// Whether left-right movement dominates: no X slope no; an X slope without a Y slope yes; both:
// |X slope| > 3.0 * |Y slope|. slopeText gets the log text when both slopes exist.
bool isGyroXDominant(const std::vector<double>& xValues, const std::vector<double>& yValues,
                     std::string& slopeText);
// Whether a delta X starts a new nudge turn (|X| below 8 raises).
bool isNewNudgeTurn(int32_t deltaX, int32_t nudgeDirection, int32_t nudgeRemainingMs,
                    int32_t sensitivityX);
// Whether the reversal from the previous sample to the current one is the head bouncing back:
// the window's absolute X values, against their milliseconds after the first, lie flat (the
// rounded slope below 8) and the mean of the pair's magnitudes, halved, is above their mean.
// False when the previous |X| is below 8; a current |X| below 8 or equal signs raise.
bool isBounce(const TGyroXSample& previous, const TGyroXSample& current,
              const std::vector<TTimestampedValueRec>& window);

class TEmoGyroTurnsEventHost : public TComponent {
 public:
  RTL_CLASS_NAME(TEmoGyroTurnsEventHost, TComponent)
  // Makes the component (not yet active) and binds its events, reads the settings, makes the
  // timers (stopped) and the sums; the direction starts as forward.
  TEmoGyroTurnsEventHost();
  ~TEmoGyroTurnsEventHost() override;

  void addView(IEmoGyroTurnsView* view);
  void removeView(IEmoGyroTurnsView* view);

  TVSI_EmoExpressivComponent* component() const { return component_; }
  TTimer* flashTimer() const { return flashTimer_.get(); }
  TTimer* nudgeTimer() const { return nudgeTimer_.get(); }

  // --- the shared state ---
  int32_t direction() const { return direction_; }
  bool isDirectionBlocked() const { return directionBlocked_; }
  bool headShakeSeen() const { return headShakeSeen_; }
  bool flashPhase() const { return flashPhase_; }
  void setFlashPhase(bool value) { flashPhase_ = value; }
  bool isXDominant() const { return xDominant_; }
  int32_t virtualCursorX() const { return cursorX_; }
  int32_t cursorZone() const { return cursorZone_; }
  int32_t nudgeDirection() const { return nudge_; }
  int32_t nudgeRemainingMs() const { return nudgeRemainingMs_; }
  TDateTime leftStartTime() const { return leftStart_; }
  TDateTime rightStartTime() const { return rightStart_; }
  bool breakpoint() const { return breakpoint_; }
  void setBreakpoint(bool value) { breakpoint_ = value; }

  // --- the settings (each change is written to the ini file) ---
  const TEmoGyroTurnSettings& settings() const { return settings_; }
  // False (nothing changes) for a value the setting refuses.
  bool setSensitivityX(int32_t value);
  bool setSensitivityY(int32_t value);
  bool setHeadMovementToTurnRatio(int32_t value);
  void setSpeedBoost(bool value);

  // --- operations of the frames ---
  // Clears the block, then changes the direction.
  void setTurnDirection(int32_t direction);
  // No effect while blocked or when equal; see the header comment.
  void changeDirection(int32_t direction);
  // Cursor 0, zone centre, every view repainted.
  void resetVirtualCursor();
  void repaintAll();
  void logData(const std::string& text);

  // --- the component's events and the timers ---
  void onGyroLine(const IPtr<IEmoGyroLine>& line);
  void onGyroRest();
  void onHeadshakeNo();
  void onFlashTimer();
  void onNudgeTimer();

 private:
  bool storeSetting(int32_t TEmoGyroTurnSettings::*field, int32_t value, bool (*valid)(int32_t));
  int32_t zoneOfCursor() const;
  void startNudgeTurn(int32_t deltaX);
  template <class F>
  void forActiveViews(F&& f);

  TVSI_EmoExpressivComponent* component_ = nullptr;
  std::vector<IEmoGyroTurnsView*> views_;
  TEmoGyroTurnSettings settings_;
  int32_t direction_ = 1;
  bool directionBlocked_ = false;
  bool headShakeSeen_ = false;
  bool flashPhase_ = false;
  bool xDominant_ = false;
  int32_t cursorX_ = 0;
  int32_t cursorZone_ = EMO_GYRO_CURSOR_ZONE_CENTER;
  int32_t nudge_ = 0;
  int32_t nudgeRemainingMs_ = 0;
  TDateTime nudgeStart_ = 0;
  TDateTime leftStart_ = 0, rightStart_ = 0;
  TGyroXSample previous_;
  TDurationBasedSum sumX_, sumY_, shortSumX_, bounce_;
  bool breakpoint_ = false;
  std::unique_ptr<TTimer> flashTimer_;
  std::unique_ptr<TTimer> nudgeTimer_;
  std::shared_ptr<TEmotivDataLog> dataLog_;
};

// The process-wide host of the turns frames: made by the first frame to start, freed when the
// last one shuts down. nil while none.
TEmoGyroTurnsEventHost* getEmoGyroTurnsEventHost();
TEmoGyroTurnsEventHost* createEmoGyroTurnsEventHost();
void freeEmoGyroTurnsEventHost();
