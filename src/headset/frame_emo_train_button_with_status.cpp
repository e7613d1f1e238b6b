/*
 * Runs the training of one headset action from a start/stop button. A click only sends a request
 * to the publisher or marks a running session as aborted; the training events heard by emoComp
 * then drive the status text, the LED, the countdown and the button. The start-up message must
 * come first, since it takes the action from the Hint, and it leaves the component inactive until
 * setActive(true). The functions at the end find such frames under a parent control.
 */
#include "headset/frame_emo_train_button_with_status.h"

#include "foundation/system/controls_windows.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"
#include "vcl/named_child.h"

namespace {

// Must match the name given to RTL_CLASS_NAME in the class, as the search for frames goes by this
// text.
const char* const kFrameClassName = "TframeEmoTrainButtonWithStatus";

IPtr<IEmoStatePublisher> publisher() { return getGlobalEmoStatePublisher(); }

}  // namespace

TframeEmoTrainButtonWithStatus::TframeEmoTrainButtonWithStatus(TComponent* AOwner)
    : TFrame(AOwner) {
  makeComponents();
  bindTrainingEvents();
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoTrainButtonWithStatus::WMInitialize);
}

TframeEmoTrainButtonWithStatus::~TframeEmoTrainButtonWithStatus() = default;

void TframeEmoTrainButtonWithStatus::DestroyContents() {
  // The countdown stops before the components the frame owns go (the timer among them).
  if (timCountdownTimerForTraining) timCountdownTimerForTraining->stopTimer();
  // notifyShutdown tests this pointer, so after this point it no longer touches the timer.
  timCountdownTimerForTraining = nullptr;
  TFrame::DestroyContents();
}

void TframeEmoTrainButtonWithStatus::makeComponents() {
  cmdTrain = newNamedChild<TStartStopBitBtn>(this, this, "cmdTrain");
  cmdTrain->vsi_onCaption = "STOP TRAINING";
  cmdTrain->vsi_onHint = "Abort the training session";
  cmdTrain->vsi_BackColorOn = clRed;
  cmdTrain->vsi_FontColorOn = clBlack;
  // Doubles as a marker: WMInitialize replaces the caption only while it still has this value.
  cmdTrain->vsi_offCaption = EMO_TRAIN_BUTTON_UNSET_CAPTION;
  cmdTrain->vsi_BackColorOff = clMoneyGreen;
  cmdTrain->vsi_FontColorOff = clBlack;
  cmdTrain->resetToOff();
  cmdTrain->vsi_OnClick = [this](TStartStopBitBtn* s, bool on) { cmdTrainClick(s, on); };

  frameLEDWithStatus_all = newNamedChild<TframeLEDWithStatus>(this, this, "frameLEDWithStatus_all");
  cmdEraseTraining = newNamedChild<TButton>(this, this, "cmdEraseTraining");
  cmdEraseTraining->SetCaption("ERASE TRAINING");
  cmdEraseTraining->OnClick = [this](TObject* s) { cmdEraseTrainingClick(s); };
  chkActive = newNamedChild<TCheckBox>(this, this, "chkActive");
  chkActive->SetCaption("Act");
  chkActive->SetEnabled(false);
  chkTrained = newNamedChild<TCheckBox>(this, this, "chkTrained");
  chkTrained->SetCaption("Trn");
  chkTrained->SetEnabled(false);

  emoComp = new TVSI_EmotivComponent(this);
  emoComp->initializeDynamicInstance("emoComp");

  timCountdownTimerForTraining = new TTimerExtended(this);
  timCountdownTimerForTraining->SetName("timCountdownTimerForTraining");
  timCountdownTimerForTraining->SetInterval(1000);
  timCountdownTimerForTraining->OnTimer = [this](TObject*) { countdownTick(); };
  // The countdown counts as complete once the publisher reports no training in progress, which
  // lets a session that ends early finish it.
  timCountdownTimerForTraining->CountdownCompletionCheck = [](TObject*) {
    return !publisher()->isTrainingInProgress(0);
  };
  timCountdownTimerForTraining->OnTimerCompleted = [this](TObject*, bool timedOut) {
    // When training ends early, say with 3 still showing, the display jumps to 0. After a timeout
    // it is left as the last tick set it.
    if (!timedOut) frameLEDWithStatus_all->setCountdown(0);
  };
}

void TframeEmoTrainButtonWithStatus::bindTrainingEvents() {
  emoComp->vsi_OnEmoTrainingStartedEvent = [this](TVSI_EmotivComponent*,
                                                  const IPtr<IEmoTrainingLine>&, bool&) {
    // Clears a leftover abort mark, so that stopping an earlier session cannot throw away the
    // result of this one.
    trainingAborted_ = false;
    setStatusText("Training...");
    frameLEDWithStatus_all->setLEDColor(0);
    frameLEDWithStatus_all->setBlinkSpeed(1);
    frameLEDWithStatus_all->setBlinking(true);
    // Starts at 8 - 1 = 7, so that the eight seconds show as 7 down to 0.
    timCountdownTimerForTraining->startTimer(EMOTIV_TRAINING_DURATION_SECONDS - 1);
  };
  emoComp->vsi_OnEmoTrainingCompletedEvent = [this](TVSI_EmotivComponent*,
                                                    const IPtr<IEmoTrainingLine>&, bool&) {
    endTraining("Training COMPLETED");
    // Once start-up is done nothing clears this flag, so it tells that some training has
    // completed, not that the latest one did.
    trainingCompleted_ = true;
  };
  emoComp->vsi_OnEmoTrainingFailedEvent = [this](TVSI_EmotivComponent*,
                                                 const IPtr<IEmoTrainingLine>&, bool&) {
    // A failed training leaves no result to reject, so the abort mark is dropped here rather than
    // acted on.
    trainingAborted_ = false;
    endTraining("Training FAILED");
  };
  emoComp->vsi_OnEmoTrainingSucceededEvent = [this](TVSI_EmotivComponent*,
                                                    const IPtr<IEmoTrainingLine>&, bool&) {
    if (trainingAborted_) {
      // Stopped by the user: the result is thrown away without asking.
      trainingAborted_ = false;
      publisher()->rejectTraining(0);
      endTraining("Training ABORTED.");
      return;
    }
    setStatusText("Training SUCCEEDED");
    // The dialog is modal: the LED goes on blinking and the button stays on until the user
    // answers. Any answer but Yes rejects the session.
    if (MessageDlg("Do you want to accept this training session?", mtConfirmation, mbYesNo, 0) ==
        mrYes) {
      publisher()->acceptTraining(0);
      setStatusText("Training ACCEPTED.");
    } else {
      publisher()->rejectTraining(0);
      setStatusText("Training REJECTED.");
    }
    // Same clean-up as endTraining, written out because the status text has already been set to
    // the user's choice.
    frameLEDWithStatus_all->setBlinking(false);
    cmdTrain->resetToOff();
  };
  emoComp->vsi_OnEmoTrainingRejectedEvent = [this](TVSI_EmotivComponent*,
                                                   const IPtr<IEmoTrainingLine>&,
                                                   bool&) { endTraining("Training REJECTED"); };
  emoComp->vsi_OnEmoTrainingDataErasedEvent = [this](TVSI_EmotivComponent*,
                                                     const IPtr<IEmoTrainingLine>&,
                                                     bool&) { setStatusText("Training ERASED"); };
  emoComp->vsi_OnEmoTrainingActionDetailsEvent =
      [this](TVSI_EmotivComponent*, const IPtr<IEmoTrainingLine>&, bool&) { refreshCheckBoxes(); };
  emoComp->vsi_OnEmoCognitivInactivityProc = [](TVSI_EmotivComponent*, TDateTime, int32_t, double,
                                                bool) {};
}

// Reads the Hint first as a Cognitiv action and then as an Expressiv algorithm. An empty Hint or a
// name found in neither list raises.
void TframeEmoTrainButtonWithStatus::WMInitialize(TMessage& message) {
  message.Result = 1;
  // A repeated start-up message is answered but changes nothing. Because started_ is set on the
  // last line, a start-up that raised can be tried again.
  if (started_) return;
  const std::string hint = Trim(Hint());
  if (hint.empty())
    throw Exception(
        "(TframeEmoTrainButtonWithStatus.WMInitialize) The frame's Hint property is empty. Frame "
        "name: " +
        Name());
  bool found = false;
  std::string displayName;
  const int32_t action = stringEnumToCognitivAction(hint, false, found);
  if (found) {
    cognitivAction_ = action;
    displayName = cognitivActionToString(action);
  } else {
    const int32_t algorithm = stringEnumToExpressivAlgo(hint, false, found);
    if (!found)
      throw Exception(
          "(TframeEmoTrainButtonWithStatus.WMInitialize) The training ID found in the frame's "
          "Hint property is neither a Cognitiv or Expressiv training ID. Frame name: " +
          Name());
    expressivAlgorithm_ = algorithm;
    // With this set, refreshCheckBoxes does nothing and cmdTrainClick refuses to start.
    isExpressivTraining_ = true;
    displayName = expressivAlgoToStringEnum(algorithm);
  }
  // A caption that the form put in before start-up is kept; only the placeholder gives way to
  // "TRAIN " and the display name.
  if (cmdTrain->vsi_offCaption == EMO_TRAIN_BUTTON_UNSET_CAPTION) {
    cmdTrain->vsi_offCaption = "TRAIN " + displayName;
    cmdTrain->resetToOff();
  }
  trainingCompleted_ = false;
  emoComp->setActive(false);
  started_ = true;
}

void TframeEmoTrainButtonWithStatus::setActive(bool value) {
  emoComp->setActive(value);
  // Brings the boxes up to date at once; afterwards they follow the action details event.
  if (value) refreshCheckBoxes();
}

void TframeEmoTrainButtonWithStatus::setStatusText(const std::string& text) {
  frameLEDWithStatus_all->setStatusText(text);
}

void TframeEmoTrainButtonWithStatus::notifyShutdown() {
  if (timCountdownTimerForTraining) timCountdownTimerForTraining->stopTimer();
  emoComp->setActive(false);
}

void TframeEmoTrainButtonWithStatus::refreshCheckBoxes() {
  if (isExpressivTraining_) return;  // the check boxes tell of Cognitiv actions
  IPtr<IEmoStatePublisher> p = publisher();
  chkActive->SetChecked(p->isCognitivActionActive(cognitivAction_, 0));
  chkTrained->SetChecked(p->isCognitivActionTrained(cognitivAction_, 0));
}

// Common end of a session: status, LED and button. The countdown is not stopped here, since its
// completion check sees for itself that training is over.
void TframeEmoTrainButtonWithStatus::endTraining(const std::string& status) {
  setStatusText(status);
  frameLEDWithStatus_all->setBlinking(false);
  cmdTrain->resetToOff();
}

void TframeEmoTrainButtonWithStatus::countdownTick() {
  frameLEDWithStatus_all->setCountdown(timCountdownTimerForTraining->countdown());
}

// buttonIsOn is the state after the click: false is a request to stop, true a request to start.
// Each refused start must call resetToOff, or the button would go on offering to stop a session
// that never began.
void TframeEmoTrainButtonWithStatus::cmdTrainClick(TStartStopBitBtn*, bool buttonIsOn) {
  IPtr<IEmoStatePublisher> p = publisher();
  if (!buttonIsOn) {
    // The engine can only reject a training that has succeeded (asked earlier, it fails and the
    // worker ends): the result is rejected when it comes.
    if (p->isTrainingInProgress(0)) trainingAborted_ = true;
    setStatusText("Training ABORTED.");
    return;
  }
  // The publisher is shared by all training frames, so this also catches a session begun from
  // another frame, or one the user stopped whose result is still to come.
  if (p->isTrainingInProgress(0)) {
    MessageBox(0, "Please wait until the last training session has expired.", "",
               MB_OK | MB_ICONWARNING);
    setStatusText("Training ABORTED.");
    cmdTrain->resetToOff();
    return;
  }
  if (isExpressivTraining_) {
    // Only Cognitiv actions are trained from this button.
    setStatusText("Training ABORTED.");
    cmdTrain->resetToOff();
    return;
  }
  // Only a request: the LED and the countdown wait for the started event.
  p->startCognitivTraining(cognitivAction_, 0);
  setStatusText("Starting Training ");
  // Called once the request is made, before the engine has confirmed it; refused starts and stops
  // do not reach this line.
  if (onTrainingStarted) onTrainingStarted(this, buttonIsOn);
}

// Passes on only this frame's action, and the status text changes when the erased event arrives.
void TframeEmoTrainButtonWithStatus::cmdEraseTrainingClick(TObject*) {
  if (MessageDlg("Clear all training data?", mtConfirmation, mbYesNo, 0) != mrYes) return;
  publisher()->eraseCognitivTraining(cognitivAction_, 0);
}

// --- finding the frames ---

std::vector<TframeEmoTrainButtonWithStatus*> findAllEmoTrainButtonWithStatusFrames(
    TWinControl* parent) {
  if (!parent)
    throw Exception("(findAllEmoTrainButtonWithStatusFrames) The parent control is unassigned.");
  std::vector<TframeEmoTrainButtonWithStatus*> frames;
  // The search matches by class name and yields plain objects; the cast gives them their type and
  // drops whatever does not fit.
  for (TObject* o : findAllChildControlsByClassName(parent, kFrameClassName))
    if (auto* f = dynamic_cast<TframeEmoTrainButtonWithStatus*>(o)) frames.push_back(f);
  return frames;
}

// No frame on the page is a normal result and gives nil, whereas a null page raises in the search
// itself.
TframeEmoTrainButtonWithStatus* findEmoTraininggButtonWithStatusFrame(TWinControl* page) {
  const auto frames = findAllEmoTrainButtonWithStatusFrames(page);
  if (frames.size() > 1)
    throw Exception(
        "(findEmoTraininggButtonWithStatusFrame) There is more than one "
        "TframeEmoTrainButtonWithStatus frame on the parent control named: " +
        page->Name());
  return frames.empty() ? nullptr : frames.front();
}

// The search rejects a null form before its name is needed for the message below.
void deactivateAllTrainingFrames(TWinControl* form) {
  const auto frames = findAllEmoTrainButtonWithStatusFrames(form);
  if (frames.empty())
    throw Exception(
        "(deactivateAllTrainingFrames) There are no TframeEmoTrainButtonWithStatus frames on the "
        "parent control named: " +
        form->Name());
  for (TframeEmoTrainButtonWithStatus* f : frames) f->setActive(false);
}
