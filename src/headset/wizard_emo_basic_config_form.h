#pragma once
// TfrmWizardEmoBasicConfig ("Emotiv Configuration Wizard"): walks a new user through setting up
// the headset: the receiver and headset pre-check (which starts the headset objects), the user
// profile, the sensors' contact on the sensor map, the head shakes and the triple blink, the slow
// blink that changes the robot's mode, calibrating head turns, and training the Cognitiv neutral
// and push (the gas pedal) actions. The pages that would drive the robot are built but disabled,
// so the route ends after the gas pedal page. A side panel shows the live sensor map, the event
// LEDs, the blink-timing LEDs and the gas pedal meter.
//
// It is a member of the wizard set: entering the set readies it (start-up once per showing),
// leaving it (or closing the form) deactivates the meter, the training frames, the live head-turn
// frame and the headset component, activates no Cognitiv action and, when an Expressiv threshold
// was changed, has the user profile updated. What it needs of the driving screen (the robot's
// connection and driving operations) and of the main form comes through IEmoBasicConfigHost,
// which the program's main hands it; without one the robot counts as not connected.
//
// GUI thread only: pages, timers and headset events (posted lines) all run there. It never calls
// the engine (the publisher does, for engine 0) and never waits or pumps messages itself (the
// gyro calibration's one-second pause is a timer).
#include <cstdint>
#include <functional>
#include <string>

#include "headset/emo_cog_act_with_thresh_frame.h"
#include "headset/frame_emo_gyro_left_right_turn.h"
#include "headset/frame_emo_load_user.h"
#include "headset/frame_emo_train_button_with_status.h"
#include "headset/frame_emotiv_sensor_map.h"
#include "headset/round_led.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "plat/thread_checker.h"
#include "robot/rovio_command_mode_frame.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "shellkit/track_bar_extended.h"
#include "shellkit/wizard_interfaces.h"
#include "shellkit/wizard_pages.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

inline constexpr const char* EMO_WIZARD_PROFILES_SECTION = "EMOTIV_USER_PROFILES";
inline constexpr const char* EMO_WIZARD_PROFILE_LAST_KEY = "EMOTIV_PROFILE_LAST";
// The settings key of the training video's web address (section of the form's name).
inline constexpr const char* EMO_WIZARD_TRAINING_VIDEO_SECTION = "TfrmWizardEmoBasicConfig";
inline constexpr const char* EMO_WIZARD_TRAINING_VIDEO_KEY = "TRAINING_VIDEO_URL";
inline constexpr UINT EMO_WIZARD_EVENT_LED_MS = 2000;
inline constexpr int32_t EMO_WIZARD_ACTIVATION_LEVEL = 7;
inline constexpr int32_t EMO_WIZARD_SENSITIVITY = 5;

// The avatar's pictures.
inline constexpr int32_t EMO_AVATAR_NEUTRAL = 0;
inline constexpr int32_t EMO_AVATAR_SMILE = 1;
inline constexpr int32_t EMO_AVATAR_LAUGH = 2;
inline constexpr int32_t EMO_AVATAR_CLENCH = 3;
inline constexpr int32_t EMO_AVATAR_RAISE_BROW = 4;
inline constexpr int32_t EMO_AVATAR_FURROW_BROW = 5;

// What the wizard needs of the driving screen and the main form; every operation is optional
// (the defaults: not connected, nothing sent).
class IEmoBasicConfigHost {
 public:
  virtual ~IEmoBasicConfigHost() = default;
  virtual bool isRovioConnected() { return false; }
  // Shows the driving screen modally; true when it closed connected (OK).
  virtual bool showMiniNavigatorModal() { return false; }
  // The listener of the driving screen's connection changes (nil: none).
  virtual void setConnectionChangedListener(std::function<void()> listener) { (void)listener; }
  virtual void call_stop() {}
  virtual void call_clear() {}
  virtual void call_move_forward() {}
  virtual void call_rotate_left() {}
  virtual void call_rotate_right() {}
  virtual void call_camera_up() {}
  virtual void call_camera_down() {}
  virtual void call_camera_middle() {}
  virtual void call_nudge_turn_left(int32_t speed) { (void)speed; }
  virtual void call_nudge_turn_right(int32_t speed) { (void)speed; }
  virtual void stopVideoPreview() {}
  // The main form's debug report, its test exception, the technical-support page.
  virtual void runDebugReport() {}
  virtual void raiseTestException() {}
  virtual void showTechSupport() {}
};

class TfrmWizardEmoBasicConfig : public TShellForm, public virtual IWizardSetMember {
 public:
  RTL_CLASS_NAME(TfrmWizardEmoBasicConfig, TShellForm)
  explicit TfrmWizardEmoBasicConfig(TComponent* AOwner);
  ~TfrmWizardEmoBasicConfig() override;

  // --- design-time components ---
  TJvWizardExtended* wizBasicConfiguration_;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizPageWelcome_;
  TJvWizardInteriorPage* wizpagePreCheck_;
  TJvWizardInteriorPage* wizPageUserName_;
  TframeEmoLoadUser* frameEmoLoadUser1;
  TButton* cmdNewUser;
  TButton* cmdLoadUser;
  TJvWizardInteriorPage* wizPageHeadsetStatus;
  TJvWizardInteriorPage* wizpageTestEvents_;
  TJvWizardInteriorPage* wizpageBlinkChangeModes_;
  TJvWizardInteriorPage* wizpageCalibrate_;
  TframeEmoGyroLeftRightTurn* frameEmoGyroLeftRightTurn_calibrate_;
  TJvWizardInteriorPage* wizPageTagCloudViewer_gyro_;
  TJvWizardInteriorPage* wizPageTrainNeutral_;
  TframeEmoTrainButtonWithStatus* frameEmoTrainNeutral_;
  TJvWizardInteriorPage* wizPageTrainGasPedal_;
  TframeEmoTrainButtonWithStatus* frameEmoTrainGasPedal_;
  TJvWizardInteriorPage* wizpageConnectToRovio_;
  TJvWizardInteriorPage* wizpageStopAndGo_;
  TJvWizardInteriorPage* wizpageDrivingPractice_;
  TframeEmoGyroLeftRightTurn* frameEmoGyroLeftRightTurn_live_;
  TJvWizardInteriorPage* wizPageHorizontalMenus_;
  TJvWizardInteriorPage* wizPageExpressivTest_;
  TJvTrackBarExtended* trkSmile;
  TJvTrackBarExtended* trkLaugh;
  TJvTrackBarExtended* trkEyebrow;
  TJvTrackBarExtended* trkFurrow;
  TJvTrackBarExtended* trkClench;
  TJvWizardWelcomePage* wizpageSuccess_;
  TButton* cmdTrainingVideo;

  // The side panel.
  TPanel* pnlSidePanel;
  TGroupBox* grpHeadsetStatus;
  TframeEmotivSensorMap2_* frameEmotivSensorMap2_1;
  TGroupBox* grpEvents;
  TRoundLED* ledHeadshakeNO;
  TRoundLED* ledHeadshakeYES;
  TRoundLED* ledTripleBlink;
  TGroupBox* grpBlinkTiming;
  TRoundLED* ledBlink1;
  TRoundLED* ledBlink2;
  TRoundLED* ledBlink3;
  TframeEmoCogActWithThreshNoRetrigger* frameEmoCogActWithThresh_gaspedal_1_;
  TPanel* pnlRightPanel;
  TPageControl* pagHelpOrBlueGuy_;
  TTabSheet* tabHelp;
  TframeHelpInstructionsLite* frameHelpInstructions1;
  TTabSheet* tabBlueGuy;
  TImage* imgEyesOpen;
  TImage* imgEyesClosed;
  TImage* imgAnimated;

  // The button bar.
  TPanel* pnlButtons;
  TGroupBox* grpCurrentProfile;
  TLabel* lblCurrentProfileName;
  TButton* cmdCalibrateGyro;
  TButton* cmdConnectToRovio;
  TButton* cmdDebugReportTool;
  TButton* cmdTechSupport;
  TframeRovioCommandMode* frameRovioCommandMode1;
  TButton* cmdForceGasPedal;
  TButton* cmdRaiseMainFrmExcept;
  TGroupBox* grpBlinkAnimationTiming;
  TEdit* txtBlinkOpenMS;
  TEdit* txtBlinkClosedMS;
  TButton* cmdSetBlinkTiming;
  TButton* cmdNextExpressivImage;

  TVSI_EmoExpressivComponent* emoComponent_basicconf;
  TVSI_EmoExpressivComponent* emoComponent_driverobot_;
  TTimer* timTripleBlinkLEDs;
  TTimer* timBlink_close_;
  TTimer* timBlink_open_;
  TTimer* timUpdateEventLEDs;
  TTimer* timLedHeadshakeNO_;
  TTimer* timLedHeadshakeYES_;
  TTimer* timLedTripleBlink_;
  TTimer* timCalibrateGyro_;

  // The program's main hands the driving screen's and main form's part (not owned; nil: none).
  void setHost(IEmoBasicConfigHost* host);
  // The client's variant keeps the debug controls visible.
  bool vsi_ShowDebugControls = false;

  // --- IWizardSetMember ---
  void enterWizardSet() override { wizardSetEnter(); }
  void leaveWizardSet() override { wizardSetLeave(); }
  void wizardSetEnter();
  void wizardSetLeave();

  // --- state ---
  bool isStartUpDone() const { return startUpDone_; }
  bool isStopped() const { return stopped_; }
  bool gasPedalEngaged() const { return gasPedalEngaged_; }
  bool expressivThresholdsChanged() const { return expressivThresholdsChanged_; }
  int32_t blinkLedIndex() const { return blinkLedIndex_; }
  int32_t avatarImage() const { return avatarImage_; }
  int32_t exceededCount() const { return exceededCount_; }
  int32_t droppedCount() const { return droppedCount_; }
  // Whether the headset wizard shows now (between its start-up and its leaving), process-wide.
  static bool isHeadsetWizardShowing();

  // --- operations the design names ---
  void adjustRovioCommandMode();
  // The avatar for the strongest face of a line's fields; another number raises.
  void showBlueGirlImage(int32_t image);
  static int32_t avatarForFace(const TEmoStateFields& fields);
  void refreshProfileLabel();

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  void makeWizard();
  void makeSidePanel();
  void makeButtonBar();
  void makeComponents();
  void wirePages();
  void wireHeadsetEvents();
  void wireButtons();
  void runStartUp();
  void activePageChanged();
  bool isActivePage(TJvWizardCustomPage* page) const;
  bool isOnOrAfter(TJvWizardCustomPage* page) const;
  void lightFor(TRoundLED* led, TTimer* timer);
  void tripleBlink();
  void headshakeNO();
  void headshakeYES();
  void blinkTimingTick();
  void gasPedalExceeded();
  void gasPedalDropped();
  void showTriggerCounts();
  void trackBarChanged(TObject* Sender);
  void calibrateGyro();
  void nudgeTurnBegin(int32_t direction);
  void nudgeTurnEnd();
  void turnDirChanged(int32_t direction);
  bool isHeadsetDrivingAllowed() const;
  bool connected() const { return host_ && host_->isRovioConnected(); }
  void stopRobot();
  void updateProfileIfWanted();

  IEmoBasicConfigHost* host_ = nullptr;
  bool startUpDone_ = false;
  bool stopped_ = false;
  bool leaveRan_ = true;  // nothing to leave before the first entry
  bool profileUpdateAfterPageChange_ = false;
  bool gasPedalEngaged_ = false;
  bool expressivThresholdsChanged_ = false;
  int32_t blinkLedIndex_ = 0;
  int32_t avatarImage_ = EMO_AVATAR_NEUTRAL;
  int32_t exceededCount_ = 0;
  int32_t droppedCount_ = 0;
  plat::ThreadChecker ownerThread_;
};
