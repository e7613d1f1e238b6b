#pragma once
// TMiniNavHeadset: hands-free driving from the driving screen's "Emotiv EPOC" tab. The trained
// Cognitiv push is the gas pedal (its meter averages 2000 ms sampled every 100 ms): pressed, it
// sends what the head's turn direction chooses (1 forward, 2 backward, 3 rotate left, 4 rotate
// right, 5 camera up, 6 camera down); released, `clear`. Short head turns nudge the robot at
// speed 9 with Speed Boost and 10 without; a triple blink switches between WEBCAM and COMMAND
// MODE (headset driving only in COMMAND MODE, and only while connected); head shakes light their
// LED for 2 s and play their sound. Also the headset's activation and deactivation, the user
// profile shown and remembered, the Cognitiv sensitivities set at the end of connecting and the
// gyro calibration, whose 1000 ms pauses run as timer steps. Every command leaves through the
// command path (one at a time, the busy rule).
//
// The head's turn direction, its nudges and Speed Boost come from the gyro left/right turns frame
// on the tab. It is handed the driving screen's ports (mini_nav_ports.h): their headset objects
// (started at activation, the state publisher for profiles, sensitivities and the gyro) and
// their commandMode, which it reads.
//
// GUI thread only: headset events arrive as posted messages, the timers tick there. It never
// blocks; it shows no box itself (the face does).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/mini_nav_commands.h"
#include "headset/emo_cog_act_with_thresh_frame.h"
#include "headset/frame_emo_gyro_left_right_turn.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "plat/thread_checker.h"
#include "vcl/button_controls.h"
#include "vcl/label.h"
#include "vcl/timer.h"

inline constexpr int32_t HEADSET_NUDGE_SPEED_BOOSTED = 9;
inline constexpr int32_t HEADSET_NUDGE_SPEED = 10;
inline constexpr UINT HEADSET_LED_MS = 2000;
inline constexpr UINT HEADSET_SETTLE_MS = 1000;  // the gyro calibration's and sensitivities' pause
inline constexpr const char* HEADSET_GAS_PEDAL_ACTION = "COG_PUSH";
inline constexpr int32_t HEADSET_GAS_PEDAL_RETRIGGER_MS = 1000;
inline constexpr int32_t HEADSET_GAS_PEDAL_AVERAGE_MS = 2000;
inline constexpr int32_t HEADSET_GAS_PEDAL_SAMPLING_MS = 100;
inline constexpr const char* HEADSET_PROFILES_SECTION = "EMOTIV_USER_PROFILES";
inline constexpr const char* HEADSET_PROFILE_LAST_KEY = "EMOTIV_PROFILE_LAST";
inline constexpr const char* HEADSET_HELP_FILE = "strydeon-preliminary-instructions.rtf";

// Sounds.
inline constexpr const char* SOUND_GAS_PEDAL_TRAINING = "gas_pedal_training_1";
inline constexpr const char* SOUND_BLINKING_DISCONNECTED = "blinking_disconnected_1";
inline constexpr const char* SOUND_BLINKING_OFF = "blinking_off_1";
inline constexpr const char* SOUND_BLINKING_ON = "blinking_on_1";
inline constexpr const char* SOUND_HEADSHAKE_NO = "headshake_no_1";
inline constexpr const char* SOUND_HEADSHAKE_YES = "headshake_yes_1";

// What the headset control needs of the form and the session.
class TMiniNavHeadsetFace {
 public:
  virtual bool isRovioConnected() = 0;
  // The speeds of the driving and turning trackbars (11 less the position).
  virtual int32_t drivingSpeed() = 0;
  virtual int32_t turningSpeed() = 0;
  // "Disable Cognitiv Triggering" is checked.
  virtual bool isCognitivTriggeringDisabled() = 0;
  // The session's command-mode change (connected: WEBCAM <-> COMMAND MODE).
  virtual void adjustRovioCommandMode() = 0;
  virtual void stopVideoPreview() = 0;
  // A warning box with its caption, and the form's status text.
  virtual void showWarningBox(const std::string& caption, const std::string& text) = 0;
  virtual void showStatusText(const std::string& text) = 0;
  // The modal user profiles form.
  virtual void showUserProfiles() = 0;

 protected:
  ~TMiniNavHeadsetFace() = default;
};

class TMiniNavHeadset {
 public:
  // The components are owned by owner and sit on parent (the "Emotiv EPOC" tab). The ports and
  // the command path are the form's and outlive this.
  TMiniNavHeadset(TComponent* owner, TWinControl* parent, TMiniNavHeadsetFace& face,
                  const TMiniNavPorts& ports, TMiniNavCommandPath& commands);
  ~TMiniNavHeadset();
  TMiniNavHeadset(const TMiniNavHeadset&) = delete;
  TMiniNavHeadset& operator=(const TMiniNavHeadset&) = delete;

  TVSI_EmoExpressivComponent* emoComponent_basicconf;
  TframeEmoGyroLeftRightTurn* frameEmoGyroLeftRightTurn_live_;
  TframeEmoCogActWithThreshNoRetrigger* frameEmoCogActWithThresh_gaspedal_1_;
  TCheckBox* ledHeadshakeNO;
  TCheckBox* ledHeadshakeYES;
  TCheckBox* ledTripleBlink;
  TCheckBox* ledHeadMotion;
  TLabel* lblCurrentProfile;
  TButton* cmdCalibrateGyro;
  TButton* cmdHelp;
  TButton* cmdUserProfile;

  // --- the drive operations ---
  void call_move_forward();
  void call_move_backward();
  void call_rotate_left();
  void call_rotate_right();
  // A speed outside 1 to 10 raises "(TfrmMiniNav.call_nudge_turn_left) Invalid speed: <n>".
  void call_nudge_turn_left(int32_t speed);
  void call_nudge_turn_right(int32_t speed);
  void call_camera_down();
  void call_camera_middle();
  void call_camera_up();
  void call_stop();
  void call_clear();

  // --- the modes ---
  // Connected and COMMAND MODE.
  bool isHeadsetDrivingAllowed();
  // The headset's part of a command-mode change: leaving COMMAND MODE stops the robot; the turn
  // direction goes back to forward unless it is backward.
  void commandModeAdjusted(uint8_t previousMode, uint8_t mode);
  // Connected: `clear` (never dropped by the busy rule).
  void headsetStop();
  bool isGasPedalPressed() const { return gasPedalPressed_; }

  // --- the headset ---
  void activateHeadset();
  void deactivateHeadset();
  bool isHeadsetActive() const { return active_; }
  void showCurrentProfileName();
  // Clears the active actions, then after 1000 ms applies the sensitivities (activation level 3,
  // the first action 6, the others 5) for engine 0 and activates the gas pedal's action when it
  // is trained.
  void setCognitivSensitivities();
  // " Calibrate     Gyro": the box, the calibration, and after 1000 ms the recentred turns and
  // the status text.
  void calibrateGyro();
  void openHelp();

  // --- the events ---
  void gasPedalPressed();
  void gasPedalReleased();
  // After the turns frame's own handling.
  void nudgeTurnBegin(int32_t direction);
  void nudgeTurnEnd();
  void turnDirectionChanged(int32_t direction);
  void tripleBlink();
  void headshakeNo();
  void headshakeYes();
  void gyroLine(const IPtr<IEmoGyroLine>& line);
  void gyroInactivity();
  bool isHeadMoving() const { return headMoving_; }

  TTimer* timCognitivSensitivities() const { return timSensitivities_; }
  TTimer* timCalibrateGyro() const { return timCalibrate_; }

 private:
  void makeComponents(TComponent* owner, TWinControl* parent);
  void bindEvents();
  void lightFor2Seconds(TCheckBox* led, TTimer* timer);
  void sendWithSpeed(const char* command, int32_t speed);
  void sendPlain(const char* command);

  TMiniNavHeadsetFace& face_;
  const TMiniNavPorts& ports_;
  TMiniNavCommandPath& commands_;
  TTimer* timLedNO_ = nullptr;
  TTimer* timLedYES_ = nullptr;
  TTimer* timLedTripleBlink_ = nullptr;
  TTimer* timSensitivities_ = nullptr;
  TTimer* timCalibrate_ = nullptr;
  TCognitivActionSensitivities pendingSensitivities_;
  bool gasPedalPressed_ = false;
  bool headMoving_ = false;
  bool active_ = false;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
