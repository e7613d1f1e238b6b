/*
 * Builds the audio controls on a parent window and carries their values to and from a
 * TServerSoundProcessing. A user's move runs an OnChange handler, which reads the current gains,
 * replaces one field, writes the set back and then calls onValuesChanged. Sync runs the opposite
 * way, from the processing to the controls, with syncing_ raised so that the moves it makes are
 * not written back. The handlers capture this object while the controls belong to owner, so it
 * must live as long as they can fire.
 */
#include "server/server_sound_controls.h"

#include "foundation/system/controls_windows.h"
#include "server/server_sound_processing.h"
#include "shellkit/image_list.h"
#include "vcl/named_child.h"

TServerSoundControls::TServerSoundControls(TComponent* owner, TWinControl* parent,
                                           TServerSoundProcessing& processing)
    : processing_(processing) {
  trkbarMicrophoneVolume = makeTrackBar(owner, parent, "trkbarMicrophoneVolume",
                                        "Microphone Volume", 8, SOUND_TRACKBAR_MAX);
  // Attached after makeTrackBar has set the starting position, so building the bar does not write
  // a gain to processing_.
  trkbarMicrophoneVolume->OnChange = [this](TObject* s) { trkbarMicrophoneVolumeChanged(s); };
  trkbarSpeakerVolume =
      makeTrackBar(owner, parent, "trkbarSpeakerVolume", "Speaker Volume", 64, SOUND_TRACKBAR_MAX);
  trkbarSpeakerVolume->OnChange = [this](TObject* s) { trkbarSpeakerVolumeChanged(s); };
  // Starting position 3 stands for 3 / 31, about 0.097, close to the 0.1 that TServerSoundGains
  // starts with.
  trkbarAutoMuteVolume_audioin = makeTrackBar(
      owner, parent, "trkbarAutoMuteVolume_audioin",
      "Auto-Mute (Rovio mic volume while moving or you are talking)", 120, 3);
  trkbarAutoMuteVolume_audioin->OnChange = [this](TObject* s) {
    trkbarAutoMuteVolume_audioinChanged(s);
  };

  auto* knobCaption = newNamedChild<TLabel>(owner, parent, "lblTalkDetectionThreshold");
  knobCaption->SetCaption("Talk Detection Threshold");
  // Below the three sliders: the video frame stands to their right.
  knobCaption->SetBounds(8, 180, 160, 13);
  zknobTalkDetectionThreshold = newNamedChild<TTrackBar>(owner, parent, "zknobTalkDetectionThreshold");
  zknobTalkDetectionThreshold->SetBounds(8, 196, 160, 33);
  zknobTalkDetectionThreshold->SetMin(0);
  zknobTalkDetectionThreshold->SetMax(TALK_KNOB_MAX);
  // Set before OnChange is attached, so the threshold in processing_ stays as it is until the knob
  // is moved.
  zknobTalkDetectionThreshold->SetPosition(TALK_KNOB_DESIGN_VALUE);
  zknobTalkDetectionThreshold->OnChange = [this](TObject* s) { zknobTalkDetectionThresholdChange(s); };

  cmdSyncAudioOverrides_ = newNamedChild<TButton>(owner, parent, "cmdSyncAudioOverrides_");
  cmdSyncAudioOverrides_->SetCaption("Sync");
  cmdSyncAudioOverrides_->SetHint(
      "Updates the audio override controls to the current internal values (in case the remote "
      "party changed them)");
  cmdSyncAudioOverrides_->SetShowHint(true);
  cmdSyncAudioOverrides_->SetBounds(8, 236, 75, 25);
  cmdSyncAudioOverrides_->OnClick = [this](TObject* s) { cmdSyncAudioOverrides_Click(s); };

  auto* ledCaption = newNamedChild<TLabel>(owner, parent, "lblRovioIsMoving");
  ledCaption->SetCaption("Rovio Is Moving");
  ledCaption->SetBounds(28, 272, 100, 13);
  ledRovioIsMoving = newNamedChild<TImage>(owner, parent, "ledRovioIsMoving");
  ledRovioIsMoving->SetBounds(8, 272, 13, 13);
  imglstMovingLED = new TImageList(owner);
  imglstMovingLED->SetName("imglstMovingLED");
  imglstMovingLED->SetSize(13, 13);
  // The order of these two calls fixes the indexes: dark red becomes 0 and bright red 1, which
  // showRobotMoving relies on.
  addSolidPicture(*imglstMovingLED, RGB(64, 0, 0));
  addSolidPicture(*imglstMovingLED, RGB(255, 0, 0));
  showImageListPicture(*imglstMovingLED, 0, *ledRovioIsMoving);
}

// One slider takes 49 pixels from top: the caption, then the bar at top + 16 with a height of 33.
// The callers place them 56 apart (8, 64, 120), so the last ends at 169, above the knob's caption
// at 180.
TJvTrackBarExtended* TServerSoundControls::makeTrackBar(TComponent* owner, TWinControl* parent,
                                                        const char* name, const char* caption,
                                                        int top, int defaultPosition) {
  auto* label = newNamedChild<TLabel>(owner, parent, std::string("lbl_") + name);
  label->SetCaption(caption);
  // The longest caption, the auto-mute slider's, takes some 345 pixels.
  label->SetBounds(8, top, 352, 13);
  auto* soft = newNamedChild<TLabel>(owner, parent, std::string("lblSoft_") + name);
  soft->SetCaption("Soft");
  soft->SetBounds(8, top + 22, 30, 13);
  auto* loud = newNamedChild<TLabel>(owner, parent, std::string("lblLoud_") + name);
  loud->SetCaption("Loud");
  loud->SetBounds(218, top + 22, 30, 13);
  auto* bar = newNamedChild<TJvTrackBarExtended>(owner, parent, name);
  bar->SetBounds(40, top + 16, 176, 33);
  bar->SetMin(0);
  bar->SetMax(SOUND_TRACKBAR_MAX);
  bar->vsi_DefaultValue = defaultPosition;
  bar->setVsi_Position(defaultPosition);
  return bar;
}

void TServerSoundControls::changed() {
  // The callback is optional; calling an empty std::function would throw std::bad_function_call.
  if (onValuesChanged) onValuesChanged();
}

// The member pointer picks the field to replace. setGains stores the whole set, so the other
// values are read first and passed back unchanged. For example, position 15 on the speaker bar
// gives 15 / 31, about 0.484, and leaves the microphone gains and the threshold alone.
void TServerSoundControls::takeGain(long double TServerSoundGains::*gain, TTrackBar* bar) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (syncing_) return;
  TServerSoundGains gains = processing_.gains();
  gains.*gain = trackbarPositionToRatio(bar);
  processing_.setGains(gains);
  changed();
}

void TServerSoundControls::trkbarMicrophoneVolumeChanged(TObject*) {
  takeGain(&TServerSoundGains::micVolumeMultiplier, trkbarMicrophoneVolume);
}

void TServerSoundControls::trkbarSpeakerVolumeChanged(TObject*) {
  takeGain(&TServerSoundGains::speakerVolumeMultiplier, trkbarSpeakerVolume);
}

void TServerSoundControls::trkbarAutoMuteVolume_audioinChanged(TObject*) {
  takeGain(&TServerSoundGains::autoMuteVolumeMultiplier, trkbarAutoMuteVolume_audioin);
}

void TServerSoundControls::zknobTalkDetectionThresholdChange(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (syncing_) return;
  TServerSoundGains gains = processing_.gains();
  // The knob's percentage becomes a sample level, to be compared with a block's peak: 50 gives
  // 16383, cut from 16383.5.
  gains.talkDetectionThreshold = talkThresholdFromKnob(zknobTalkDetectionThreshold->Position());
  processing_.setGains(gains);
  changed();
}

void TServerSoundControls::cmdSyncAudioOverrides_Click(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const TServerSoundGains gains = processing_.gains();
  // The controls show the values; the values stay as they are (not rounded to a position).
  syncing_ = true;
  try {
    // An auto-mute gain of 0.1 lies at 3.1 on the bar, between two positions. Without syncing_,
    // the bar's change would store 3 / 31 in its place.
    ratioToTrackbarPosition(trkbarMicrophoneVolume, double(gains.micVolumeMultiplier));
    ratioToTrackbarPosition(trkbarSpeakerVolume, double(gains.speakerVolumeMultiplier));
    ratioToTrackbarPosition(trkbarAutoMuteVolume_audioin, double(gains.autoMuteVolumeMultiplier));
    zknobTalkDetectionThreshold->SetPosition(knobFromTalkThreshold(gains.talkDetectionThreshold));
  } catch (...) {
    // Lowered on failure too, or the handlers would ignore the user's later moves. Controls set
    // before the exception keep their new positions.
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

// Changes only the picture and movingLEDLit_; the flag that drops blocks is set separately,
// through setRobotMoving on the processing.
void TServerSoundControls::showRobotMoving(bool moving) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  movingLEDLit_ = moving;
  showImageListPicture(*imglstMovingLED, moving ? 1 : 0, *ledRovioIsMoving);
}
