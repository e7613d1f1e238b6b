#pragma once
// TframeEmoTrainButtonWithStatus: the training button of one Cognitiv action (the frame's Hint
// names it, "COG_PUSH" and its kin; an Expressiv algorithm name is accepted for the caption) with
// an LED, a status line and a seconds countdown, an "ERASE TRAINING" button and the read-only
// "Act" and "Trn" check boxes (the action is active, trained). Pressing the button asks the
// headset publisher (engine 0) to start the training; the frame follows the training events of
// its headset component, counts the 8 seconds of a training down from 7 to 0 and asks whether a
// successful training is kept. A training stopped while it runs is rejected when the engine
// reports its result.
// Threads: the GUI thread only; requests go to the publisher, results come back as lines. It never
// starts a training while another runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "foundation/threads/timer_extended.h"
#include "headset/vsi_emotiv_component.h"
#include "shellkit/color_button.h"
#include "shellkit/led_with_status_frame.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"

class TframeEmoTrainButtonWithStatus;

// The training of a Cognitiv action lasts 8 seconds; the countdown shows 7 down to 0.
inline constexpr int32_t EMOTIV_TRAINING_DURATION_SECONDS = 8;
inline constexpr const char* EMO_TRAIN_BUTTON_UNSET_CAPTION = "USE PROPERTIES!!!";

using TOnTrainingStarted =
    std::function<void(TframeEmoTrainButtonWithStatus* Sender, bool buttonIsOn)>;

class TframeEmoTrainButtonWithStatus : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmoTrainButtonWithStatus, TFrame)
  explicit TframeEmoTrainButtonWithStatus(TComponent* AOwner);
  ~TframeEmoTrainButtonWithStatus() override;
  void DestroyContents() override;

  // --- design-time components ---
  TStartStopBitBtn* cmdTrain;
  TframeLEDWithStatus* frameLEDWithStatus_all;
  TButton* cmdEraseTraining;
  TCheckBox* chkActive;
  TCheckBox* chkTrained;
  TVSI_EmotivComponent* emoComp;
  TTimerExtended* timCountdownTimerForTraining;

  TOnTrainingStarted onTrainingStarted;

  // --- state ---
  int32_t cognitivAction() const { return cognitivAction_; }
  int32_t expressivAlgorithm() const { return expressivAlgorithm_; }
  bool trainingCompleted() const { return trainingCompleted_; }

  // --- operations ---
  // Activates or deactivates the component; activating refreshes the two check boxes.
  void setActive(bool value);
  bool isActive() const { return emoComp->isActive(); }
  bool isTrained() const { return chkTrained->Checked(); }
  void setStatusText(const std::string& text);
  std::string getStatusText() const { return frameLEDWithStatus_all->getStatusText(); }
  // Deactivates the component.
  void notifyShutdown() override;

  // Frame start-up (1035): reads the training ID from the Hint and sets the caption.
  void WMInitialize(TMessage& message);

  // The handlers of the buttons (the wizard may call them).
  void cmdTrainClick(TStartStopBitBtn* Sender, bool buttonIsOn);
  void cmdEraseTrainingClick(TObject* Sender);

 private:
  void makeComponents();
  void bindTrainingEvents();
  void endTraining(const std::string& status);
  void refreshCheckBoxes();
  void countdownTick();

  int32_t cognitivAction_ = COG_NEUTRAL;
  int32_t expressivAlgorithm_ = EXP_NOT_DETECTED;
  bool isExpressivTraining_ = false;
  bool trainingCompleted_ = false;
  bool trainingAborted_ = false;  // stopped by the user while it ran
  bool started_ = false;
};

// Every training frame under the parent (the parent included), by class name. No parent raises.
std::vector<TframeEmoTrainButtonWithStatus*> findAllEmoTrainButtonWithStatusFrames(
    TWinControl* parent);
// The one training frame of a wizard page, or nil; more than one raises.
TframeEmoTrainButtonWithStatus* findEmoTraininggButtonWithStatusFrame(TWinControl* page);
// setActive(false) on every training frame of the form; none raises.
void deactivateAllTrainingFrames(TWinControl* form);
