#pragma once
// TfrmEmotivHorzMenu ("GyroMenu"): a modal row of three or five choices picked hands-free.
// Turning the head moves a virtual cursor along the row (the gyro lines of the headset
// publisher), the button under it is highlighted (yellow), 700 ms without a change of focus
// aligns the cursor on that button's centre (red), a triple blink chooses it, a head shake NO
// cancels the menu, and the menu may close itself after a time without movement or when an
// emotion meter crosses its threshold; a click on a caption chooses too. The choices come from
// "<settings folder>menu\<component name>.txt" or from the caller's menuTextArray. A ready
// component that no other part of the system opens: a caller makes it, names it, sets the
// options, shows it modally and reads selected(), emotionChoice() and the modal result.
// Threads: the GUI thread only: the lines arrive as posted messages (1225) on the form's
// window, the gestures come from its own headset component, the timers tick there. It asks the
// publisher (engine 0) to calibrate the gyro; it never calls the engine itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headset/emo_lines.h"
#include "headset/emotiv_menu_choices_from_file.h"
#include "rtl/datetime.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/menus.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

class TButton;
class TEmotivCursorAxisX;
class TframeEmoPlimsyMeters;
class TframeEmoSearchParameters_123_;
class TframeEmoUIEvents;
class TframeEmotivMenuChoice;
class TframeEmotivMeterQuartetExtended;
class TJvTrackBarExtended;
class TRoundLED;
class TVSI_EmotivComponent;
class IEmoStatePublisher;

inline constexpr const char* GYRO_MENU_INI_SECTION = "Emotiv Horizontal Menus";
inline constexpr int32_t GYRO_MENU_AUTO_ALIGN_MS = 700;
inline constexpr UINT GYRO_MENU_TICK_MS = 100;
inline constexpr UINT GYRO_MENU_LED_MS = 2000;
inline constexpr UINT GYRO_MENU_DELAYED_CLOSE_MS = 2000;
inline constexpr TColor GYRO_MENU_CREAM = 0xF0FBFF;
inline constexpr TColor GYRO_MENU_YELLOW = 0x00FFFF;
inline constexpr TColor GYRO_MENU_RED = 0x0000FF;
inline constexpr TColor GYRO_MENU_WHITE = 0xFFFFFF;
inline constexpr TColor GYRO_MENU_GREY = 0x808080;

// The process-wide selection gesture: 0 a triple blink (the initial value), 1 a head shake YES.
inline constexpr int GYRO_MENU_SELECT_BY_TRIPLE_BLINK = 0;
inline constexpr int GYRO_MENU_SELECT_BY_HEADSHAKE_YES = 1;
int getGyroMenuSelectionGesture();

// The four cursor parameters from their track-bar positions and back (every inverse truncates).
double gyroMenuConstantK(int position, int max);
double gyroMenuWarpRatio(int position, int max);
double gyroMenuCompressionLogBase(int position, int max);
int gyroMenuConstantKPosition(double k, int max);
int gyroMenuWarpRatioPosition(double ratio, int max);
int gyroMenuCompressionLogBasePosition(double base, int max);

class TfrmEmotivHorzMenu : public TForm {
 public:
  RTL_CLASS_NAME(TfrmEmotivHorzMenu, TForm)
  explicit TfrmEmotivHorzMenu(TComponent* AOwner);
  ~TfrmEmotivHorzMenu() override;

  // --- the caller's options (before the first show) ---
  std::vector<std::string> menuTextArray;
  bool autoCloseOnSelect = false;
  bool autoCloseOnInActivity = false;
  int32_t autoCloseDelay = MENU_DEFAULT_AUTO_CLOSE_DELAY_MS;
  std::vector<std::string> disabledChoiceIDs;

  // --- the result ---
  TMenuChoicesExtendedFile* choices() const { return choices_.get(); }
  TMenuChoiceExtended* selected() const { return choices_ ? choices_->selected : nullptr; }
  TMenuChoiceExtended* emotionChoice() const { return emotionChoice_.get(); }
  bool selectionMade() const { return selectionMade_; }
  bool ignoreLines() const { return ignoreLines_; }
  bool initialised() const { return initialised_; }
  TModalResult delayedModalResult() const { return delayedModalResult_; }
  const std::string& lastExitTrigger() const { return lastExitTrigger_; }
  TEmotivCursorAxisX* cursor() const { return cursor_.get(); }
  // The button frame of a choice.
  TframeEmotivMenuChoice* buttonOf(const std::string& ID) const;

  // --- design-time components ---
  TStatusBar* StatusBar1;
  TPageControl* pagHelp;
  TPanel* pnlMid;
  TframeEmoUIEvents* frameEmoUIEvents1;
  TPageControl* pagMeters;
  TTabSheet* tabOndrel;
  TTabSheet* tabPlimsy;
  TframeEmotivMeterQuartetExtended* frameEmotivMeterQuartetExtended1;
  TframeEmoPlimsyMeters* frameEmoPlimsyMeters1;
  TframeEmoSearchParameters_123_* frameEmoSearchParameters_123_horzmenu;
  TPageControl* pagMain;
  TTabSheet* tabMain;
  TTabSheet* tabDebug;
  TPanel* pnlMain;
  TPanel* pnlVirtCursorParms;
  TJvTrackBarExtended* trkConstantK;
  TJvTrackBarExtended* trkCenterValue;
  TJvTrackBarExtended* trkWarpRatio;
  TJvTrackBarExtended* trkCompressionLogBase;
  TLabel* lblConstantK;
  TLabel* lblCenterValue;
  TLabel* lblWarpRatio;
  TLabel* lblCompressionLogBase;
  TRoundLED* ledCalibrationOccurred;
  TRoundLED* ledCalibrationRequired;
  TRoundLED* ledAutoAlignOccurred;
  TButton* cmdReset;
  TButton* cmdResetToDefaults;
  TVSI_EmotivComponent* emoCompGyroMenu;
  TTimer* timAutoClose;
  TTimer* timAutoCalibrateButton;
  TTimer* timLedCalibrationOccurred;
  TTimer* timLedAutoAlignOccurred;
  TTimer* timDelayedClose;
  TMainMenu* mnuMain;
  TMenuItem* mnuShowParameters;

  // --- handlers, open to the tests as a person's gestures reach them ---
  void WMAppStartup(TMessage& message);
  void WMEmoPublishLine(TMessage& message);
  // The selection gesture (trigger "TripleBlink", "HeadshakeYes" or "MouseUp").
  void doSelection(const std::string& trigger);
  // A mouse-up on a caption: focuses and chooses that button.
  void trapMouseUp(TObject* Sender);
  void timAutoCalibrateButtonTimer();
  void timAutoCloseTimer();
  void timDelayedCloseCountdownCompletionCheck();
  void emotionThresholdCrossed(int32_t emotionID);
  void delayedModalClose(const std::string& trigger, TModalResult result);
  void calibrate();
  void cmdResetToDefaultsClick();
  void toggleParameters();
  void updateButtonHighlighting(TMenuChoiceExtended* focused, TColor color);

 private:
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void buildParameterPanel();
  void loadChoices();
  void buildMenuChoiceComponents();
  void buildMenuChoiceButton(int index);
  void fitButtonsToPanelHeight();
  void applyDisabledChoiceIDs();
  void startMenu();
  void trackBarChanged(TJvTrackBarExtended* bar);
  void loadTrackBarPositions();
  void setStatus(int panel, const std::string& text, TColor color = clWindowText);
  void closeWith(TModalResult result, const std::string& trigger);
  void log(const std::string& text) const;
  void cleanUp();
  double warpRatio() const;

  std::unique_ptr<TMenuChoicesExtendedFile> choices_;
  std::unique_ptr<TEmotivCursorAxisX> cursor_;
  std::unique_ptr<TMenuChoiceExtended> emotionChoice_;
  std::vector<TframeEmotivMenuChoice*> buttons_;
  IPtr<IEmoStatePublisher> publisher_;
  bool subscribed_ = false;
  bool selectionMade_ = false;
  bool ignoreLines_ = false;
  bool initialised_ = false;
  bool cleanedUp_ = false;
  TModalResult delayedModalResult_ = mrNone;
  TDateTime lastFocusChangeTime_ = 0;
  int32_t savedHeight_ = 0;
  std::string lastExitTrigger_;
};
