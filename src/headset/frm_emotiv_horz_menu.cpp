/*
 * Shows a row of menu buttons that the user picks from by turning the head, blinking, clicking or
 * crossing an emotion threshold. The first show posts a message whose handler builds the cursor,
 * meters and choices; later shows only restart the menu. Gyro lines arrive as window messages,
 * move a virtual cursor and so set the focused choice, which doSelection then acts on. Timers
 * recentre a resting cursor, close an idle menu and hold an accepted choice on screen briefly.
 * selectionMade_ lets one selection through per show, and ignoreLines_ stops the handling of gyro
 * lines.
 */
#include "headset/frm_emotiv_horz_menu.h"

#include <algorithm>
#include <cmath>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/text_splitting.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_plimsy_meters.h"
#include "headset/frame_emo_search_parameters.h"
#include "headset/frame_emo_ui_events.h"
#include "headset/frame_emotiv_menu_choice.h"
#include "headset/frame_emotiv_meter_quartet_extended.h"
#include "headset/round_led.h"
#include "headset/virtual_cursor.h"
#include "headset/vsi_emotiv_component.h"
#include "plat/ini_file.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

constexpr int32_t kEngine = 0;
// These are track bar positions, not parameter values. With the bar maxima set in
// buildParameterPanel they give K = 0.8, centre value = 58, warp ratio = 0.7 and log base = 2.54.
constexpr int kDefaultConstantKPosition = 8;
constexpr int kDefaultCenterValuePosition = 58;
constexpr int kDefaultWarpRatioPosition = 40;
constexpr int kDefaultCompressionLogBasePosition = 48;

// A maximum of zero or less yields 0, which avoids a division by zero.
double fraction(int position, int max) { return max > 0 ? double(position) / max : 0; }

}  // namespace

// Both gesture handlers in the constructor compare against this result, so just one of the two
// gestures can select. With this value it is the triple blink, and a nod does nothing.
int getGyroMenuSelectionGesture() { return GYRO_MENU_SELECT_BY_TRIPLE_BLINK; }

// Maps the bar onto 0 to 10, so position 8 of 100 gives 0.8.
double gyroMenuConstantK(int position, int max) { return fraction(position, max) * 10; }
// Maps the bar onto 0.5 to 1.0: position 40 of 100 gives 0.4 * 0.5 + 0.5 = 0.7. The cap holds the
// result at 1.0 even for a position beyond the maximum.
double gyroMenuWarpRatio(int position, int max) {
  return std::min(fraction(position, max) * 0.5 + 0.5, 1.0);
}
// Maps the bar onto 1.1 to 4.1, so 48 of 100 gives 2.54. The offset keeps the base above 1, where
// the logarithm of the base is zero and cannot be divided by.
double gyroMenuCompressionLogBase(int position, int max) {
  return fraction(position, max) * 3 + 1.1;
}
// The three functions from here on invert the scales above and drop the fraction instead of
// rounding. For a maximum of 100, K = 5, a ratio of 0.75 and a base of 2.6 each give position 50.
int gyroMenuConstantKPosition(double k, int max) { return int(std::trunc(k / 10 * max)); }
int gyroMenuWarpRatioPosition(double ratio, int max) {
  return int(std::trunc((ratio - 0.5) * 2 * max));
}
int gyroMenuCompressionLogBasePosition(double base, int max) {
  return int(std::trunc((base - 1.1) / 3 * max));
}

// Creates the controls, timers and handlers but leaves the cursor, the choices and the publisher
// unset. Those come in WMAppStartup, so a handler that can fire earlier has to check for them.
TfrmEmotivHorzMenu::TfrmEmotivHorzMenu(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("GyroMenu");
  SetBounds(0, 0, 960, 560);
  // The form's own events first: the Plimsy meters chain the show and close-query events.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject*) { cleanUp(); };

  StatusBar1 = newNamedChild<TStatusBar>(this, this, "StatusBar1");
  // setStatus addresses these by index: 0 for the gyro deltas, 1 for the cursor position and 2 for
  // the hint of the focused choice.
  for (int width : {225, 225, 50}) StatusBar1->Panels()->Add()->SetWidth(width);
  pagHelp = newNamedChild<TPageControl>(this, this, "pagHelp");
  pagHelp->SetAlign(alTop);
  pagHelp->SetHeight(0);
  pagHelp->SetVisible(false);
  pnlVirtCursorParms = newNamedChild<TPanel>(this, this, "pnlVirtCursorParms");
  pnlVirtCursorParms->SetAlign(alBottom);
  pnlVirtCursorParms->SetHeight(150);
  pnlVirtCursorParms->SetColor(0xF0CAA6);  // sky blue
  pnlVirtCursorParms->SetCaption("");
  pnlVirtCursorParms->SetVisible(false);
  pnlMid = newNamedChild<TPanel>(this, this, "pnlMid");
  pnlMid->SetAlign(alClient);
  pnlMid->SetCaption("");

  // Left: the event LEDs over the meters.
  auto* pnlLeft = newNamedChild<TPanel>(this, pnlMid, "pnlLeft");
  pnlLeft->SetAlign(alLeft);
  pnlLeft->SetWidth(270);
  pnlLeft->SetCaption("");
  frameEmoUIEvents1 = newNamedChild<TframeEmoUIEvents>(this, pnlLeft, "frameEmoUIEvents1");
  frameEmoUIEvents1->SetAlign(alTop);
  pagMeters = newNamedChild<TPageControl>(this, pnlLeft, "pagMeters");
  pagMeters->SetAlign(alClient);
  tabOndrel = newTabSheet(this, pagMeters, "tabOndrel", "Ondrel");
  tabPlimsy = newTabSheet(this, pagMeters, "tabPlimsy", "Plimsy");
  // With the tab headers hidden the user cannot switch meters; WMAppStartup picks the page.
  for (TTabSheet* t : {tabOndrel, tabPlimsy}) t->SetTabVisible(false);
  frameEmotivMeterQuartetExtended1 = newNamedChild<TframeEmotivMeterQuartetExtended>(
      this, tabOndrel, "frameEmotivMeterQuartetExtended1");
  frameEmoPlimsyMeters1 =
      newNamedChild<TframeEmoPlimsyMeters>(this, tabPlimsy, "frameEmoPlimsyMeters1");

  // Right: the search parameters over the button row.
  auto* pnlRight = newNamedChild<TPanel>(this, pnlMid, "pnlRight");
  pnlRight->SetAlign(alClient);
  pnlRight->SetCaption("");
  frameEmoSearchParameters_123_horzmenu = newNamedChild<TframeEmoSearchParameters_123_>(
      this, pnlRight, "frameEmoSearchParameters_123_horzmenu");
  frameEmoSearchParameters_123_horzmenu->SetAlign(alTop);
  pagMain = newNamedChild<TPageControl>(this, pnlRight, "pagMain");
  pagMain->SetAlign(alClient);
  tabMain = newTabSheet(this, pagMain, "tabMain", "Main");
  tabDebug = newTabSheet(this, pagMain, "tabDebug", "Debug");
  pnlMain = newNamedChild<TPanel>(this, tabMain, "pnlMain");
  pnlMain->SetAlign(alClient);
  pnlMain->SetCaption("");
  pnlMain->SetColor(GYRO_MENU_CREAM);
  // The buttons fill the panel's height as it changes (the parameter panel shown or hidden).
  pnlMain->OnResize = [this](TObject*) { fitButtonsToPanelHeight(); };

  buildParameterPanel();

  emoCompGyroMenu = new TVSI_EmotivComponent(this);
  emoCompGyroMenu->SetParent(this);
  emoCompGyroMenu->vsi_engineID = -1;
  emoCompGyroMenu->vsi_userID = -1;
  emoCompGyroMenu->vsi_SharedRetriggerFilterCollection = false;
  emoCompGyroMenu->vsi_OnTripleBlink = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) {
    if (getGyroMenuSelectionGesture() == GYRO_MENU_SELECT_BY_TRIPLE_BLINK)
      doSelection("TripleBlink");
  };
  emoCompGyroMenu->vsi_OnHeadshakeYES = [this](TVSI_EmotivComponent*) {
    if (getGyroMenuSelectionGesture() == GYRO_MENU_SELECT_BY_HEADSHAKE_YES)
      doSelection("HeadshakeYes");
  };
  // Cancelling goes through the gyro line's flag.
  emoCompGyroMenu->vsi_OnHeadshakeNO = [](TVSI_EmotivComponent*) {};
  emoCompGyroMenu->initializeDynamicInstance("emoCompGyroMenu");

  // Each timer is created disabled and owned by the form. The handler is captured by value because
  // it has to outlive this call.
  auto makeTimer = [this](const char* name, UINT interval, auto handler) {
    auto* t = new TTimer(this);
    t->SetName(name);
    t->SetEnabled(false);
    t->SetInterval(interval);
    t->OnTimer = [handler](TObject*) { handler(); };
    return t;
  };
  timAutoClose = makeTimer("timAutoClose", GYRO_MENU_TICK_MS, [this] { timAutoCloseTimer(); });
  timAutoCalibrateButton = makeTimer("timAutoCalibrateButton", GYRO_MENU_TICK_MS,
                                     [this] { timAutoCalibrateButtonTimer(); });
  // A one-shot: the handler stops its own timer and puts the LED out. calibrate lights the LED and
  // starts the countdown again.
  timLedCalibrationOccurred = makeTimer("timLedCalibrationOccurred", GYRO_MENU_LED_MS, [this] {
    timLedCalibrationOccurred->SetEnabled(false);
    ledCalibrationOccurred->setLit(false);
  });
  timLedAutoAlignOccurred = makeTimer("timLedAutoAlignOccurred", GYRO_MENU_LED_MS, [this] {
    timLedAutoAlignOccurred->SetEnabled(false);
    ledAutoAlignOccurred->setLit(false);
  });
  timDelayedClose = makeTimer("timDelayedClose", GYRO_MENU_DELAYED_CLOSE_MS,
                              [this] { timDelayedCloseCountdownCompletionCheck(); });

  mnuMain = new TMainMenu(this);
  mnuMain->SetName("mnuMain");
  mnuShowParameters = new TMenuItem(this);
  mnuShowParameters->SetName("mnuShowParameters");
  mnuShowParameters->SetCaption("&Show Parameters");
  mnuShowParameters->OnClick = [this](TObject*) { toggleParameters(); };
  mnuMain->Items()->Add(mnuShowParameters);

  SetMessageHandler(WM_APP_STARTUP, &TfrmEmotivHorzMenu::WMAppStartup);
  SetMessageHandler(WM_EMO_LINE, &TfrmEmotivHorzMenu::WMEmoPublishLine);
}

// cleanUp may already have run from FormClose or OnDestroy; its flag turns a further call into a
// no-op.
TfrmEmotivHorzMenu::~TfrmEmotivHorzMenu() { cleanUp(); }

void TfrmEmotivHorzMenu::buildParameterPanel() {
  // The table holds addresses of the form's members, so one loop can create each control and store
  // it in the right member.
  const struct {
    TJvTrackBarExtended** bar;
    TLabel** value;
    const char* name;
    const char* caption;
    int max;
  } bars[] = {
      {&trkConstantK, &lblConstantK, "trkConstantK", "Constant K", 100},
      {&trkCenterValue, &lblCenterValue, "trkCenterValue", "Center Value", 200},
      {&trkWarpRatio, &lblWarpRatio, "trkWarpRatio", "Warp Ratio", 100},
      {&trkCompressionLogBase, &lblCompressionLogBase, "trkCompressionLogBase",
       "Compression LogBase", 100},
  };
  int top = 6;
  for (const auto& b : bars) {
    auto* caption =
        newNamedChild<TLabel>(this, pnlVirtCursorParms, std::string("lblCaption_") + b.name);
    caption->SetCaption(b.caption);
    caption->SetTransparent(true);  // on the panel's sky blue, as every label of it
    caption->SetBounds(8, top + 4, 120, 13);
    TJvTrackBarExtended* bar = newNamedChild<TJvTrackBarExtended>(this, pnlVirtCursorParms, b.name);
    bar->vsi_IsAutoLoadDisabled = true;
    bar->SetMin(0);
    bar->SetMax(b.max);
    // Set while OnChange is still unassigned. With the handler attached, this placeholder position
    // would reach trackBarChanged and be written to the settings over the saved one.
    bar->SetPosition(1);
    bar->SetBounds(130, top, 220, 26);
    *b.value = newNamedChild<TLabel>(this, pnlVirtCursorParms, std::string("lblValue_") + b.name);
    // Its room is fixed: the values change as the bar moves.
    (*b.value)->SetAutoSize(false);
    (*b.value)->SetTransparent(true);
    (*b.value)->SetBounds(356, top + 4, 60, 13);
    *b.bar = bar;
    bar->OnChange = [this, bar](TObject*) { trackBarChanged(bar); };
    // The rows start at 6, 40, 74 and 108, so the last bar ends at 134 and fits into the panel's
    // height of 150.
    top += 34;
  }
  const struct {
    TRoundLED** led;
    const char* name;
    const char* caption;
    TColor on;
  } leds[] = {
      {&ledCalibrationOccurred, "ledCalibrationOccurred", "Calibration Occurred", clRed},
      {&ledCalibrationRequired, "ledCalibrationRequired", "Calibration Required", clBlue},
      {&ledAutoAlignOccurred, "ledAutoAlignOccurred", "Auto-Aligned", clYellow},
  };
  top = 6;
  for (const auto& l : leds) {
    *l.led = newNamedChild<TRoundLED>(this, pnlVirtCursorParms, l.name);
    (*l.led)->SetBounds(440, top + 2, 14, 14);
    (*l.led)->setOnOffColors(l.on, clGray);
    auto* caption =
        newNamedChild<TLabel>(this, pnlVirtCursorParms, std::string("lblCaption_") + l.name);
    caption->SetCaption(l.caption);
    caption->SetTransparent(true);
    caption->SetBounds(460, top + 3, 140, 13);
    top += 24;
  }
  cmdReset = newNamedChild<TButton>(this, pnlVirtCursorParms, "cmdReset");
  cmdReset->SetCaption("Reset Gyro and Virtual X");
  cmdReset->SetHint("Calibrates the Gyro and resets the X coordinate virtual cursor to 0");
  cmdReset->SetBounds(620, 6, 170, 25);
  cmdReset->OnClick = [this](TObject*) {
    // The panel's buttons exist before start-up has made the cursor, hence the check; calibrate
    // likewise checks the publisher.
    if (cursor_) cursor_->reset();
    calibrate();
  };
  cmdResetToDefaults = newNamedChild<TButton>(this, pnlVirtCursorParms, "cmdResetToDefaults");
  cmdResetToDefaults->SetCaption("Reset to Defaults");
  cmdResetToDefaults->SetHint(cmdReset->Hint());
  cmdResetToDefaults->SetBounds(620, 40, 170, 25);
  cmdResetToDefaults->OnClick = [this](TObject*) { cmdResetToDefaultsClick(); };
}

// ---- life ----

void TfrmEmotivHorzMenu::FormShow(TObject*) {
  // On the first show the start-up is posted rather than called, so it runs from the message loop
  // once the show events have finished. FormShow does not repeat its own steps for that case,
  // because WMAppStartup calls startMenu itself.
  if (!initialised_) {
    PostMessage(Handle(), WM_APP_STARTUP, 0, 0);
    return;
  }
  // A form that is shown again still carries the flag from the last round; left set, it would make
  // doSelection and emotionThresholdCrossed return at once.
  selectionMade_ = false;
  emotionChoice_->caption = "(none)";
  frameEmotivMeterQuartetExtended1->formShowRetriggerCheck();
  // FormCloseQuery switched the meters off, so a repeated show has to switch them on again.
  frameEmoPlimsyMeters1->setActive(true);
  startMenu();
  log("GyroMenu: starting up (FormShow).");
}

// Does the one-time set-up, where the order matters. The cursor must exist before the track bars
// are loaded, since loading pushes their values into it, and the choices, cursor and publisher
// must all exist before startMenu uses them.
void TfrmEmotivHorzMenu::WMAppStartup(TMessage& message) {
  message.Result = 1;
  // A form shown twice before the first message is handled has two of them queued; the second ends
  // here.
  if (initialised_) return;
  savedHeight_ = Height();
  emotionChoice_ = std::make_unique<TMenuChoiceExtended>();
  emotionChoice_->ID = "emotionChoice";
  emotionChoice_->caption = "(none)";
  emotionChoice_->choiceType = emcEmotion;
  // Takes 80 percent of the main form's width, so 1000 pixels give 800. This comes before the
  // buttons are built because their widths derive from the panel's width.
  if (TCustomForm* main = Application->MainForm(); main && main != this)
    SetWidth(int(std::trunc(0.8 * main->Width())));
  pnlMain->SetColor(GYRO_MENU_CREAM);
  // The headset's process-wide objects (publisher, gyro helper, indicator support): once.
  initializeGlobalEmotivObjects();
  publisher_ = getGlobalEmoStatePublisher();
  // Starts from the bars' present positions; loadTrackBarPositions below replaces these values
  // with the saved ones.
  cursor_ = std::make_unique<TEmotivCursorAxisX>(
      gyroMenuConstantK(trkConstantK->Position(), trkConstantK->Max()),
      double(trkCenterValue->Position()), DEFAULT_HEADSNAP_MAGNITUDE);
  pagMeters->SetActivePage(tabPlimsy);
  frameEmotivMeterQuartetExtended1->setActive(false);
  frameEmotivMeterQuartetExtended1->onEmotionTrigger =
      [this](TObject*, int32_t id, const IPtr<IEmoStateLine>&, int32_t, double) {
        emotionThresholdCrossed(id);
      };
  frameEmoPlimsyMeters1->onEmotionTrigger = [this](TObject*, int32_t id, const IPtr<IEmoStateLine>&,
                                                   int32_t,
                                                   double) { emotionThresholdCrossed(id); };
  frameEmoUIEvents1->emoCompMain->setActive(true);
  frameEmoPlimsyMeters1->setActive(true);
  emoCompGyroMenu->setActive(true);
  loadTrackBarPositions();
  pagMain->SetActivePage(tabMain);
  initialised_ = true;
  loadChoices();
  applyDisabledChoiceIDs();
  // The warp ratio must be applied here by hand: when loadTrackBarPositions ran, there were no
  // choices or buttons yet, so trackBarChanged skipped the warping.
  choices_->warpButtonSpace(pnlMain->Width(), warpRatio());
  startMenu();
  postFrameStartUpMessage(this);
  // The panel was built hidden, so this call shows it and ticks the menu item. The height is set
  // to the one saved at the top of this method, so the form does not grow.
  toggleParameters();
  log("GyroMenu: starting up (WMAppStartup).");
}

void TfrmEmotivHorzMenu::loadChoices() {
  // A menu passed in as text wins over the file and takes its auto-close settings from the form.
  // Otherwise the file is found by the form's name, so the name has to be set before start-up.
  if (!menuTextArray.empty()) {
    choices_ = std::make_unique<TMenuChoicesExtendedFile>(menuTextArray);
    choices_->autoCloseOnSelect = autoCloseOnSelect;
    choices_->autoCloseOnInActivity = autoCloseOnInActivity;
    choices_->autoCloseDelay = autoCloseDelay;
  } else {
    choices_ =
        std::make_unique<TMenuChoicesExtendedFile>(getSettingsFolder() + "menu/" + Name() + ".txt");
  }
  buildMenuChoiceComponents();
}

void TfrmEmotivHorzMenu::buildMenuChoiceComponents() {
  const std::string p = "(buildMenuChoiceComponents) ";
  if (!pnlMain) throw Exception(p + "The parent page list control is unassigned.");
  if (!choices_) throw Exception(p + "The menu choices object is unassigned.");
  // Also protects buildMenuChoiceButton, which divides the panel width by this count.
  if (choices_->getCount() == 0) throw Exception(p + "The menu choices object is empty.");
  // The buttons are owned by the form, so clearing the vector alone would leave the old ones on
  // the panel.
  for (TframeEmotivMenuChoice* b : buttons_) b->Free();
  buttons_.clear();
  for (int i = 0; i < choices_->getCount(); ++i) buildMenuChoiceButton(i);
}

void TfrmEmotivHorzMenu::buildMenuChoiceButton(int index) {
  if (index < 0 || index >= choices_->getCount())
    throw Exception("(buildMenuChoiceButton) Invalid button index: " + IntToStr(index));
  TMenuChoiceExtended* c = choices_->getMenuChoiceExtendedByNdx(index);
  // Integer division drops the remainder: 700 pixels for 6 choices give 116 each and leave 4
  // unused at the right until the space is warped.
  const int w = pnlMain->Width() / choices_->getCount();
  auto* b =
      newNamedChild<TframeEmotivMenuChoice>(this, pnlMain, makeFrameEmotivMenuChoiceName(c->ID));
  b->SetBounds(index * w, 0, w, pnlMain->Height());
  b->setColor(GYRO_MENU_CREAM);
  b->setCaption(c->caption);
  b->setChoiceType(c->choiceType);
  b->setChecked(c->isChecked);
  // A click on the caption selects the choice, as a gesture would. The button is captured so that
  // trapMouseUp can find the choice it belongs to.
  b->lblCaption->OnMouseUp = [this, b](TObject*, TMouseButton, TShiftState, int, int) {
    trapMouseUp(b);
  };
  // The choice keeps its own extents in panel pixels, the same units as the cursor pixel in
  // WMEmoPublishLine. With a width of 116, index 2 runs from 232 to 348, where index 3 begins.
  c->minX = index * w;
  c->maxX = c->minX + w;
  c->widthX = w;
  c->top = b->Top();
  c->bottom = b->Top() + b->Height();
  c->displayWidth = w;
  // This link leads from a choice back to its button; highlighting, resizing, enabling and the
  // check mark all go through it.
  c->ownerFrame = b;
  buttons_.push_back(b);
  // The help page of the choice (never filled).
  TTabSheet* tab = newTabSheet(this, pagHelp, makeTabSheetName(c->ID), c->caption);
  tab->SetTabVisible(false);
  (void)makeframeHelpInstructionsLiteName(c->ID);
}

void TfrmEmotivHorzMenu::fitButtonsToPanelHeight() {
  // The panel can be resized while the form is being built, before any choices exist.
  if (!choices_) return;
  for (int i = 0; i < choices_->getCount(); ++i) {
    TMenuChoiceExtended* c = choices_->getMenuChoiceExtendedByNdx(i);
    auto* b = dynamic_cast<TframeEmotivMenuChoice*>(c->ownerFrame);
    if (!b) continue;
    b->SetHeight(pnlMain->Height());
    // The stored extent has to follow the button's new height.
    c->bottom = b->Top() + b->Height();
  }
}

TframeEmotivMenuChoice* TfrmEmotivHorzMenu::buttonOf(const std::string& ID) const {
  return dynamic_cast<TframeEmotivMenuChoice*>(choices_->getMenuChoiceExtendedByID(ID)->ownerFrame);
}

// Recomputes the enabled state from disabledChoiceIDs for every choice, so an ID taken off the
// list is enabled again. FormActivate repeats this, which lets a caller change the list between
// activations.
void TfrmEmotivHorzMenu::applyDisabledChoiceIDs() {
  if (!choices_) return;
  for (int i = 0; i < choices_->getCount(); ++i) {
    TMenuChoiceExtended* c = choices_->getMenuChoiceExtendedByNdx(i);
    c->enabled = !isStringInArray(c->ID, disabledChoiceIDs, true);
    if (auto* b = dynamic_cast<TframeEmotivMenuChoice*>(c->ownerFrame)) b->setEnabled(c->enabled);
  }
}

void TfrmEmotivHorzMenu::FormActivate(TObject*) {
  if (initialised_) applyDisabledChoiceIDs();
}

// Resets what one round of the menu leaves behind; used by the first start and by later shows. It
// needs the choices, the cursor and the publisher to exist.
void TfrmEmotivHorzMenu::startMenu() {
  ignoreLines_ = false;
  delayedModalResult_ = mrNone;
  // The flag pairs each subscription with one unsubscription in FormCloseQuery or cleanUp, even if
  // the menu is started again without a close in between.
  if (!subscribed_) {
    publisher_->subscribe(Handle(), Name());
    subscribed_ = true;
  }
  choices_->inactivityMS = 0;
  // Nothing has focus until the first gyro line arrives; until then doSelection and the auto-align
  // timer do nothing.
  choices_->setFocused(nullptr);
  choices_->selected = nullptr;
  // Must follow the choices' setting, because timAutoCloseTimer throws if it ticks while closing
  // on inactivity is off.
  timAutoClose->SetEnabled(choices_->autoCloseOnInActivity);
  timAutoCalibrateButton->SetEnabled(true);
  lastFocusChangeTime_ = Now();
  cursor_->reset();
}

void TfrmEmotivHorzMenu::FormCloseQuery(TObject*, bool& CanClose) {
  // While the application is shutting down, CanClose is left as it came and the unsubscribing is
  // left to cleanUp.
  if (isApplicationClosing() || Application->Terminated()) return;
  frameEmoPlimsyMeters1->setActive(false);
  frameEmotivMeterQuartetExtended1->setActive(false);
  if (subscribed_) {
    publisher_->unsubscribe(Handle());
    subscribed_ = false;
  }
  timAutoClose->SetEnabled(false);
  timAutoCalibrateButton->SetEnabled(false);
  // Undoes the grey that doSelection gave the panel, so that the next show starts in the normal
  // colour.
  pnlMain->SetColor(GYRO_MENU_CREAM);
  CanClose = true;
}

void TfrmEmotivHorzMenu::FormClose(TObject*, TCloseAction& Action) {
  // A hidden form will be shown again and must keep its cursor and publisher; any other close
  // action releases them.
  if (Action != caHide) cleanUp();
}

// Reached from FormClose, OnDestroy and the destructor, and runs once. The flag also makes
// WMEmoPublishLine drop lines still waiting in the message queue.
void TfrmEmotivHorzMenu::cleanUp() {
  if (cleanedUp_) return;
  cleanedUp_ = true;
  for (TTimer* t : {timAutoClose, timAutoCalibrateButton, timLedCalibrationOccurred,
                    timLedAutoAlignOccurred, timDelayedClose})
    t->SetEnabled(false);
  emoCompGyroMenu->setActive(false);
  if (subscribed_ && publisher_) publisher_->unsubscribe(Handle());
  subscribed_ = false;
  // The position is saved only if start-up ran, so a form that was never shown does not overwrite
  // the stored one.
  if (initialised_) {
    TIniFile ini(getSettingsIniFileName());
    saveFormPosition(this, &ini);
  }
  StatusBar1->Panels()->Items(2)->SetText("");
  cursor_.reset();
  emotionChoice_.reset();
  publisher_.reset();
}

// ---- lines ----

void TfrmEmotivHorzMenu::setStatus(int panel, const std::string& text, TColor color) {
  StatusBar1->Panels()->Items(panel)->SetText(text);
  // The font belongs to the whole bar, not to a panel, so the colour is changed only along with
  // the hint. The frequent updates of panels 0 and 1 leave it alone.
  if (panel == 2) StatusBar1->Font().SetColor(color);
}

void TfrmEmotivHorzMenu::WMEmoPublishLine(TMessage& message) {
  message.Result = 1;
  // The object is taken from the message before any early return, so that a line about to be
  // ignored is still claimed and not left behind.
  const IPtr<IPostMessageUserData> posted = takePostedObject(message, WM_EMO_LINE, "");
  if (ignoreLines_ || !initialised_ || cleanedUp_) return;
  if (!posted)
    throw Exception(
        "(TfrmEmotivHorzMenu.WMEmoPublishLine) The message data object posted to us was "
        "unassigned.");
  IPtr<IEmoGyroLine> line;
  // A posted object without gyro data is no error and is skipped.
  if (!Supports<IEmoGyroLine>(posted.get(), line)) return;
  TEmoGyroFields fields;
  line->getGyroFields(fields);
  ledCalibrationRequired->setLit(fields.gyroNotCalibrated);
  bool headSnap = false;
  try {
    cursor_->updateCursor(line, headSnap);
  } catch (const Exception&) {
    ignoreLines_ = true;  // until the next start; this line goes on with the cursor as it is
  }
  // A head snap triggers a calibration, and the line goes no further: focus and highlighting stay
  // as they were.
  if (headSnap) {
    calibrate();
    return;
  }
  const int width = pnlMain->Width();
  // Converts the cursor position from -1..1 to panel pixels. For a width of 700, -1 gives 0, 0
  // gives 350 and 0.5 gives 1.5 / 2 * 700 = 525.
  const int p = int(std::trunc((cursor_->getPosition() + 1) / 2 * width));
  setStatus(0, "Gyro Delta X(" + IntToStr(fields.deltaX) + "), " + "Gyro Delta Y(" +
                   IntToStr(fields.deltaY) + ")");
  setStatus(1, Format("Virtual cursor X = %5.3f, pixel X = %5d", {cursor_->getPosition(), p}));
  TMenuChoiceExtended* focus = choices_->getButtonThatContainsCoordinateX(p);
  // Compared before setFocused below replaces the old focus. Only a real change shows a new hint
  // and restarts the resting time that timAutoCalibrateButtonTimer measures.
  if (focus != choices_->focused()) {
    setStatus(2, focus->hint, clRed);
    lastFocusChangeTime_ = Now();
    ledAutoAlignOccurred->setLit(false);
  }
  choices_->setFocused(focus);
  updateButtonHighlighting(focus, GYRO_MENU_YELLOW);
  // A headshake cancels the menu; the selection is cleared first so that none remains with the
  // cancel result.
  if (line->getHeadshakeX()) {
    choices_->selected = nullptr;
    delayedModalClose("HeadshakeNO", mrCancel);
  }
}

void TfrmEmotivHorzMenu::updateButtonHighlighting(TMenuChoiceExtended* focused, TColor color) {
  if (!focused)
    throw Exception(
        "(updateButtonHighlighting) The selected extended menu choice object is unassigned.");
  if (!choices_ || choices_->getCount() == 0)
    throw Exception("(updateButtonHighlighting) The collection of extended menu choices is empty.");
  // Membership is checked before any colour changes, so a choice from another collection throws
  // with the buttons untouched.
  bool found = false;
  for (int i = 0; i < choices_->getCount(); ++i)
    found = found || choices_->getMenuChoiceExtendedByNdx(i) == focused;
  if (!found)
    throw Exception("(updateButtonHighlighting) The extended menu choice object with ID(" +
                    focused->ID + ") was not found in the collection.");
  for (int i = 0; i < choices_->getCount(); ++i) {
    TMenuChoiceExtended* c = choices_->getMenuChoiceExtendedByNdx(i);
    auto* b = dynamic_cast<TframeEmotivMenuChoice*>(c->ownerFrame);
    if (!b) continue;
    // Buttons without focus go back to cream, including one that was red. The focused one takes
    // the colour unless it is red, because the red set by the auto-align timer must outlast the
    // gyro lines that keep arriving.
    if (c != focused)
      b->setColor(GYRO_MENU_CREAM);
    else if (b->getColor() != GYRO_MENU_RED)
      b->setColor(color);
  }
}

// ---- timers ----

void TfrmEmotivHorzMenu::timAutoCalibrateButtonTimer() {
  TMenuChoiceExtended* focus = choices_ ? choices_->focused() : nullptr;
  // Nothing moves during a delayed close: its white buttons stay white.
  if (!focus || !cursor_ || ignoreLines_) return;
  // Now() counts in days, so the difference is multiplied by the milliseconds in a day. The focus
  // time is not reset afterwards, so a focus that stays put is recentred on each further tick.
  if ((Now() - lastFocusChangeTime_) * MSecsPerDay <= GYRO_MENU_AUTO_ALIGN_MS) return;
  cursor_->setVirtualCursorToCoordinate(0, pnlMain->Width(), focus->centerX());
  if (auto* b = dynamic_cast<TframeEmotivMenuChoice*>(focus->ownerFrame))
    b->setColor(GYRO_MENU_RED);
  ledAutoAlignOccurred->setLit(true);
  // Switching the timer off and on restarts its interval, so the LED stays lit for the full time
  // after the latest alignment.
  timLedAutoAlignOccurred->SetEnabled(false);
  timLedAutoAlignOccurred->SetEnabled(true);
}

void TfrmEmotivHorzMenu::timAutoCloseTimer() {
  if (!choices_->autoCloseOnInActivity)
    throw Exception(
        "(TfrmEmotivHorzMenu.timAutoCloseTimer) The inactivity timer is active but we are not "
        "auto-closing due to inactivity.");
  // Idle time is counted in whole ticks. With an interval of 100 and a delay of 1000, for example,
  // the tenth tick would close the menu.
  choices_->inactivityMS += int32_t(timAutoClose->Interval());
  if (choices_->inactivityMS < choices_->autoCloseDelay) return;
  timAutoClose->SetEnabled(false);
  // A choice can be selected while the menu stays open, when closing on selection is off; running
  // out of time then confirms it instead of cancelling.
  if (choices_->selected)
    closeWith(mrOk, "Inactivity:OK");
  else
    closeWith(mrCancel, "Inactivity:CANCEL");
}

void TfrmEmotivHorzMenu::timDelayedCloseCountdownCompletionCheck() {
  // The timer would repeat otherwise; one tick is enough to end the delay.
  timDelayedClose->SetEnabled(false);
  if (delayedModalResult_ == mrNone)
    throw Exception(
        "(TfrmEmotivHorzMenu.timDelayedCloseCountdownCompletionCheck) The delayed modal result is "
        "set to \"none\".");
  SetModalResult(delayedModalResult_);
}

// ---- choosing and closing ----

void TfrmEmotivHorzMenu::doSelection(const std::string& trigger) {
  // Every trigger ends up here and acts on the focused choice. The first accepted one sets
  // selectionMade_, and later ones are ignored until the next show.
  if (selectionMade_ || !choices_ || !choices_->focused()) return;
  TMenuChoiceExtended* c = choices_->focused();
  choices_->selected = c;
  // Fillers and disabled choices return before selectionMade_ is set, so the user can still move
  // on and choose another.
  if (c->choiceType == emcFiller || !c->enabled) return;
  // This choice starts from an empty search, so the criteria left from an earlier emotion or tag
  // are cleared.
  if (c->ID == "exploreTags") {
    frameEmoSearchParameters_123_horzmenu->setSearchEmotionID(0);
    frameEmoSearchParameters_123_horzmenu->setSearchSourceTag("");
    frameEmoSearchParameters_123_horzmenu->setSearchRefinedTag("");
  }
  selectionMade_ = true;
  // The new state is kept in the choice and copied to its button, so both agree.
  if (c->choiceType == emcCheckBox) {
    c->isChecked = !c->isChecked;
    if (auto* b = dynamic_cast<TframeEmotivMenuChoice*>(c->ownerFrame)) b->setChecked(c->isChecked);
  }
  // Without closing on selection the menu stays open, with the choice kept in choices_->selected
  // for timAutoCloseTimer.
  if (choices_->autoCloseOnSelect) {
    pnlMain->SetColor(GYRO_MENU_GREY);
    delayedModalClose(trigger, mrOk);
  }
}

void TfrmEmotivHorzMenu::trapMouseUp(TObject* Sender) {
  TMenuChoiceExtended* c = choices_->getMenuChoiceByOwner(dynamic_cast<TComponent*>(Sender));
  // The focus moves to the clicked button first, because doSelection works on the focus and the
  // gyro cursor may be on another button.
  choices_->setFocused(c);
  doSelection("MouseUp");
}

void TfrmEmotivHorzMenu::emotionThresholdCrossed(int32_t emotionID) {
  // Shares the flag with doSelection, so a gesture and an emotion cannot both decide the same
  // show; whichever comes first wins.
  if (selectionMade_) return;
  selectionMade_ = true;
  emotionChoice_->caption = emotionIDToString(emotionID);
  // The search is narrowed to the emotion alone; tags from an earlier search would restrict it
  // further.
  frameEmoSearchParameters_123_horzmenu->setSearchEmotionID(emotionID);
  frameEmoSearchParameters_123_horzmenu->setSearchSourceTag("");
  frameEmoSearchParameters_123_horzmenu->setSearchRefinedTag("");
  delayedModalClose("EmotionThreshold", mrOk);
}

void TfrmEmotivHorzMenu::log(const std::string& text) const {
  postComponentLogMessage(text, COMPONENT_LOG_KIND_NORMAL, Name().empty() ? "GyroMenu" : Name());
}

void TfrmEmotivHorzMenu::closeWith(TModalResult result, const std::string& trigger) {
  lastExitTrigger_ = trigger;
  log("GyroMenu(" + Name() + ") closing.  Exit Trigger: " + trigger);
  SetModalResult(result);
}

void TfrmEmotivHorzMenu::delayedModalClose(const std::string& trigger, TModalResult result) {
  if (result == mrNone)
    throw Exception(
        "(TfrmEmotivHorzMenu.delayedModalClose) The delayed modal result is set to \"none\".");
  // A cancel closes at once. Any other result is held back while the buttons turn white, so the
  // user can see that the choice was accepted.
  if (result == mrCancel) {
    closeWith(mrCancel, trigger);
    return;
  }
  lastExitTrigger_ = trigger;
  log("GyroMenu(" + Name() + ") closing.  Exit Trigger: " + trigger);
  // Must be set before the delay begins: further gyro lines would recolour the white buttons and
  // could move the focus. startMenu clears it again.
  ignoreLines_ = true;
  for (TframeEmotivMenuChoice* b : buttons_) b->setColor(GYRO_MENU_WHITE);
  // Kept for timDelayedCloseCountdownCompletionCheck, which hands it to the form when the delay
  // has passed.
  delayedModalResult_ = result;
  timDelayedClose->SetEnabled(false);
  timDelayedClose->SetEnabled(true);
}

void TfrmEmotivHorzMenu::calibrate() {
  ledCalibrationOccurred->setLit(true);
  // Restarts the countdown, so a second calibration soon after the first keeps the LED lit for a
  // full interval again.
  timLedCalibrationOccurred->SetEnabled(false);
  timLedCalibrationOccurred->SetEnabled(true);
  if (publisher_) publisher_->calibrateGyro(kEngine);
}

// ---- parameters ----

double TfrmEmotivHorzMenu::warpRatio() const {
  return gyroMenuWarpRatio(trkWarpRatio->Position(), trkWarpRatio->Max());
}

// Turns a bar's position into its parameter, passes that on to the cursor or the buttons, shows it
// and saves it. The cursor, choices and buttons are checked because the bars exist before they do.
void TfrmEmotivHorzMenu::trackBarChanged(TJvTrackBarExtended* bar) {
  double value = 0;
  std::string key;
  const int pos = bar->Position(), max = bar->Max();
  if (bar == trkConstantK) {
    value = gyroMenuConstantK(pos, max);
    if (cursor_) cursor_->setConstantK(value);
    key = "Constant K";
  } else if (bar == trkCenterValue) {
    // The one bar without a scale: its position is the value itself.
    value = pos;
    if (cursor_) cursor_->setCenterValue(value);
    key = "Center Value";
  } else if (bar == trkWarpRatio) {
    value = gyroMenuWarpRatio(pos, max);
    if (choices_ && !buttons_.empty()) choices_->warpButtonSpace(pnlMain->Width(), value);
    key = "Warp Ratio";
  } else {
    value = gyroMenuCompressionLogBase(pos, max);
    if (cursor_) cursor_->setCompressionLogBase(value);
    key = "Compression log base";
  }
  TLabel* label = bar == trkConstantK     ? lblConstantK
                  : bar == trkCenterValue ? lblCenterValue
                  : bar == trkWarpRatio   ? lblWarpRatio
                                          : lblCompressionLogBase;
  label->SetCaption(Format("%3.3f", {value}));
  // The position is stored, not the computed value, so loadTrackBarPositions can set it on the bar
  // directly. The keys here must stay the same as the ones it reads.
  quickSaveIniVar_integer(GYRO_MENU_INI_SECTION, key, pos);
}

void TfrmEmotivHorzMenu::loadTrackBarPositions() {
  trkConstantK->SetPosition(
      quickLoadIniVar_integer(GYRO_MENU_INI_SECTION, "Constant K", kDefaultConstantKPosition));
  trkCenterValue->SetPosition(
      quickLoadIniVar_integer(GYRO_MENU_INI_SECTION, "Center Value", kDefaultCenterValuePosition));
  trkWarpRatio->SetPosition(
      quickLoadIniVar_integer(GYRO_MENU_INI_SECTION, "Warp Ratio", kDefaultWarpRatioPosition));
  trkCompressionLogBase->SetPosition(quickLoadIniVar_integer(
      GYRO_MENU_INI_SECTION, "Compression log base", kDefaultCompressionLogBasePosition));
  // The cursor holds all four values, whether or not a position changed.
  for (TJvTrackBarExtended* bar :
       {trkConstantK, trkCenterValue, trkWarpRatio, trkCompressionLogBase})
    trackBarChanged(bar);
}

void TfrmEmotivHorzMenu::cmdResetToDefaultsClick() {
  if (MessageBox(Handle(),
                 "This will reset all of the virtual cursor parameter values to the defaults.  "
                 "Are you sure you want to do this?",
                 "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // Gyro lines are ignored while the four values change. The guard object clears the flag when the
  // method is left, even through an exception.
  ignoreLines_ = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{ignoreLines_};
  // Setting the positions is enough: where one differs, the bar's change handler updates the
  // cursor or the buttons, the label and the saved setting.
  trkConstantK->SetPosition(kDefaultConstantKPosition);
  trkCenterValue->SetPosition(kDefaultCenterValuePosition);
  trkWarpRatio->SetPosition(kDefaultWarpRatioPosition);
  trkCompressionLogBase->SetPosition(kDefaultCompressionLogBasePosition);
}

void TfrmEmotivHorzMenu::toggleParameters() {
  if (pnlVirtCursorParms->Visible()) {
    // The full height is noted before the form shrinks, so showing the panel again restores it
    // exactly. A form of 560 with the 150 panel goes to 410 and back to 560.
    savedHeight_ = Height();
    pnlVirtCursorParms->SetVisible(false);
    SetHeight(Height() - pnlVirtCursorParms->Height());
  } else {
    pnlVirtCursorParms->SetVisible(true);
    SetHeight(savedHeight_);
  }
  mnuShowParameters->SetChecked(pnlVirtCursorParms->Visible());
}
