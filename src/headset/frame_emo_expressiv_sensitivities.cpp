/*
 * Builds one row per slider design and passes thresholds both ways between the rows and the
 * headset publisher. A user's move goes out through trkbarSensitivityChange, which also restarts
 * the save timer; the timer's tick then has the publisher update the user profile. In the other
 * direction a training line runs reloadSliders, which moves the same sliders with loadingSliders_
 * set, so that these moves are not sent back as user changes.
 */
#include "headset/frame_emo_expressiv_sensitivities.h"

#include "headset/emo_state_publisher.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/expressiv_sensitivity_sliders.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/named_child.h"
#include "vcl/timer.h"

namespace {

constexpr int32_t kEngine = 0;

// The hint is data as well as help text: it is parsed to find the algorithm, so it must stay a
// valid algorithm name. The name must begin with a three-letter prefix, which the constructor cuts
// off to name the labels.
struct SliderDesign {
  const char* caption;
  const char* hint;
  const char* name;
};

constexpr SliderDesign kSliders[] = {
    {"Clench", "EXP_CLENCH", "trkClench"},
    {"Furrow Brow", "EXP_FURROW", "trkFurrowBrow"},
    {"Laugh", "EXP_LAUGH", "trkLaugh"},
    {"Raise Brow", "EXP_EYEBROW", "trkRaiseBrow"},
    {"Smile", "EXP_SMILE", "trkSmile"},
    {"Blink", "EXP_BLINK", "trkBlink"},
    {"Right Wink", "EXP_WINK_RIGHT", "trkRightWink"},
    {"Left Wink", "EXP_WINK_LEFT", "trkLeftWink"},
    {"Look Left/Right", "EXP_HORIEYE", "trkLookLeftRight"},
    {"Right Smirk", "EXP_SMIRK_RIGHT", "trkRightSmirk"},
    {"Left Smirk", "EXP_SMIRK_LEFT", "trkLeftSmirk"},
};

constexpr int kRowHeight = 30;

}  // namespace

TframeEmoExpressivSensitivities::TframeEmoExpressivSensitivities(TComponent* AOwner)
    : TFrame(AOwner) {
  SetWidth(330);
  SetHeight(kRowHeight * int(std::size(kSliders)) + 8);
  int top = 4;
  for (const SliderDesign& d : kSliders) {
    // "trkClench" gives "Clench", and from it the labels "lblClench" and "lblValueClench".
    const std::string base = std::string(d.name).substr(3);
    TLabel* caption = newNamedChild<TLabel>(this, this, "lbl" + base);
    caption->SetCaption(d.caption);
    caption->SetBounds(4, top + 6, 96, 13);
    TJvTrackBarExtended* slider = newNamedChild<TJvTrackBarExtended>(this, this, d.name);
    slider->SetMin(0);
    slider->SetMax(EXPRESSIV_SLIDER_MAX);
    slider->SetFrequency(50);
    slider->vsi_DefaultValue = EXPRESSIV_SLIDER_DEFAULT;
    slider->vsi_IsAutoLoadDisabled = true;
    slider->SetPosition(EXPRESSIV_SLIDER_DEFAULT);
    slider->SetHint(d.hint);
    slider->SetShowHint(true);
    slider->SetBounds(104, top, 180, kRowHeight - 4);
    TLabel* value = newNamedChild<TLabel>(this, this, "lblValue" + base);
    value->SetBounds(290, top + 6, 36, 13);
    // The position was set before the label was linked, so the label is filled by an explicit call
    // here.
    slider->vsi_LinkedLabel = value;
    slider->updateLinkedLabel();
    // Attached only after the default position is set; otherwise building the frame would send 500
    // to the engine for each slider.
    slider->OnChange = [this](TObject* s) { trkbarSensitivityChange(s); };
    sliders.push_back(slider);
    captions.push_back(caption);
    values.push_back(value);
    top += kRowHeight;
  }
  timSaveUserProfile_ = new TTimer(this);
  timSaveUserProfile_->SetName("timSaveUserProfile_");
  timSaveUserProfile_->SetEnabled(false);
  timSaveUserProfile_->SetInterval(EXPRESSIV_PROFILE_SAVE_DELAY_MS);
  timSaveUserProfile_->OnTimer = [this](TObject*) { saveUserProfileTick(); };

  emoExpressivComp1 = createDynamicExpressivComponent(this, "emoExpressivComp1");
  emoExpressivComp1->vsi_OnEmoTrainingLineProc =
      [this](TVSI_EmotivComponent*, const IPtr<IEmoTrainingLine>&, bool&) { reloadSliders(); };
  emoExpressivComp1->vsi_OnEmoProfileChangedEvent = [](TVSI_EmotivComponent*,
                                                       const IPtr<IEmoProfileChangedLine>&,
                                                       const std::string&, const std::string&) {
    // The answer comes back as a training line, which reloads the sliders.
    getGlobalEmoStatePublisher()->getCognitivActionDetails(kEngine);
  };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmoExpressivSensitivities::WMInitialize);
}

void TframeEmoExpressivSensitivities::WMInitialize(TMessage& message) {
  // Each start-up message is answered with 1, but only the first clears the change flag, so a
  // repeated message does not lose a recorded change.
  message.Result = 1;
  if (startedUp_) return;
  startedUp_ = true;
  thresholdsChanged_ = false;
}

void TframeEmoExpressivSensitivities::setActive(bool value) { emoExpressivComp1->setActive(value); }

bool TframeEmoExpressivSensitivities::isActive() const { return emoExpressivComp1->isActive(); }

TJvTrackBarExtended* TframeEmoExpressivSensitivities::sliderFor(const std::string& hint) const {
  // The hint is compared exactly, case and spaces included.
  for (TJvTrackBarExtended* s : sliders)
    if (s->Hint() == hint) return s;
  throw Exception("(TframeEmoExpressivSensitivities.sliderFor) No slider for: " + hint);
}

void TframeEmoExpressivSensitivities::trkbarSensitivityChange(TObject* Sender) {
  if (loadingSliders_) return;
  auto* slider = dynamic_cast<TJvTrackBarExtended*>(Sender);
  if (!slider)
    throw Exception(
        "(TfrmWizardBasicConfig.trkbarSensitivityChange) Sender is not a TJvTrackBarExtended "
        "object.");
  // The send comes first: if it raises, no change is recorded and no save is scheduled.
  getGlobalEmoStatePublisher()->setExpressivThreshold(
      stringEnumToExpressivAlgo(Trim(slider->Hint())), slider->Position(), kEngine, false);
  thresholdsChanged_ = true;
  lastChangeTime_ = Now();
  // Switching off and on starts the delay again: moves at 0 s and 2 s give a single save at 4.5 s.
  timSaveUserProfile_->SetEnabled(false);
  timSaveUserProfile_->SetEnabled(true);
}

void TframeEmoExpressivSensitivities::saveUserProfileTick() {
  // The timer would otherwise tick again every 2.5 s, so it is stopped before the one save.
  timSaveUserProfile_->SetEnabled(false);
  getGlobalEmoStatePublisher()->updateUserProfile(kEngine);
}

void TframeEmoExpressivSensitivities::reloadSliders() {
  loadingSliders_ = true;
  // Clears the flag on each way out, an exception included; were it left set, later moves by the
  // user would be ignored.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{loadingSliders_};
  timSaveUserProfile_->SetEnabled(false);
  updateExpressivSensitivitySliders(this,
                                    getGlobalEmoStatePublisher()->getExpressivThresholds(kEngine));
}

void TframeEmoExpressivSensitivities::notifyShutdown() {
  // A save still waiting for its delay is dropped here, not carried out early.
  timSaveUserProfile_->SetEnabled(false);
  emoExpressivComp1->setActive(false);
}
