/*
 * Ties three volume sliders and a threshold knob to the settings file and to the robot's command
 * path. A user's change goes through changed(), which stores the position and then sends the
 * command that settingsControlToDetails builds from it. The sliders report when the mouse button
 * is released, the knob when its position changes. Setting the knob from code therefore stores and
 * sends as well, while setting a slider from code does neither, and both loading and resetting are
 * written around that difference.
 */
#include "client/mini_nav_audio_settings.h"

#include <cmath>

#include "foundation/settings/app_settings.h"
#include "foundation/stats/statistics.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

TTrackBar* slider(TComponent* owner, TWinControl* parent, const char* name, int maximum,
                  const char* hint) {
  // The name is also the stem of the key in the settings file, so renaming a control loses the
  // value a user has stored for it.
  TTrackBar* bar = newNamedChild<TTrackBar>(owner, parent, name);
  bar->SetMin(0);
  bar->SetMax(maximum);
  bar->SetHint(hint);
  return bar;
}

bool isKnob(const TTrackBar* control, const TMiniNavAudioSettings& settings) {
  return control == settings.zknobTalkDetectionThreshold;
}

// (position - minimum) / (maximum - minimum) in the system's float-to-text form.
std::string ratioText(const TTrackBar* bar) {
  // The casts come before the division, which would otherwise be done in integers and give 0 for
  // most positions. Position 15 on a slider from 0 to 31 gives 15/31, about 0.484. Maximum and
  // minimum must differ.
  return FloatToStr(double(bar->Position() - bar->Min()) / double(bar->Max() - bar->Min()));
}

}  // namespace

TMiniNavAudioSettings::TMiniNavAudioSettings(TComponent* owner, TWinControl* parent,
                                             TMiniNavCommandFace& face,
                                             TMiniNavCommandPath& commands)
    : face_(face), commands_(commands) {
  trkbarMicrophoneVolume = slider(owner, parent, "trkbarMicrophoneVolume", 31, "Microphone Volume");
  trkbarSpeakerVolume = slider(owner, parent, "trkbarSpeakerVolume", 31, "Speaker Volume");
  trkbarAutoMuteVolume_audioin =
      slider(owner, parent, "trkbarAutoMuteVolume_audioin", 31,
             "Auto-Mute (Rovio mic volume while moving or you are talking)");
  zknobTalkDetectionThreshold = slider(owner, parent, "zknobTalkDetectionThreshold", 100, "");
  cmdResetVolumes = newNamedChild<TButton>(owner, parent, "cmdResetVolumes");
  cmdResetVolumes->SetCaption("Reset Volumes");
  cmdResetVolumes->SetHint(
      "This button will reset all the audio volume controls to the default settings");
  cmdResetVolumes->OnClick = [this](TObject*) { cmdResetVolumesClick(); };
  // Reporting on release means one drag is stored and sent once, not at each position it passes.
  // The pointer is captured by value because the loop variable is gone by the time the handler
  // runs.
  for (TTrackBar* bar : {trkbarMicrophoneVolume, trkbarSpeakerVolume, trkbarAutoMuteVolume_audioin})
    bar->OnMouseUp = [this, bar](TObject*, TMouseButton, TShiftState, int, int) { changed(bar); };
  zknobTalkDetectionThreshold->OnChange = [this](TObject*) { changed(zknobTalkDetectionThreshold); };
}

void TMiniNavAudioSettings::loadSettings() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Section and key have to match what storeValue writes, for example trkbarSpeakerVolume_position
  // in the trackbar section.
  const auto load = [](TTrackBar* bar, int32_t fallback) {
    bar->SetPosition(quickLoadIniVar_integer(MINI_NAV_TRACKBARS_SECTION,
                                             bar->Name() + "_position", fallback));
  };
  load(trkbarMicrophoneVolume, MINI_NAV_DEFAULT_MICROPHONE_VOLUME);
  load(trkbarSpeakerVolume, MINI_NAV_DEFAULT_SPEAKER_VOLUME);
  load(trkbarAutoMuteVolume_audioin, MINI_NAV_DEFAULT_AUTOMUTE_VOLUME);
  // The knob's change handling runs when it is loaded (as the knob control does).
  zknobTalkDetectionThreshold->SetPosition(quickLoadIniVar_integer(
      MINI_NAV_KNOBS_SECTION, zknobTalkDetectionThreshold->Name() + "_value",
      MINI_NAV_DEFAULT_TALK_THRESHOLD));
}

TMiniNavSettingCommand TMiniNavAudioSettings::settingsControlToDetails(TControl* control) const {
  if (!control)
    throw Exception("(TfrmMiniNav.settingsControlToDetails) The windows control is not assigned.");
  if (control == trkbarMicrophoneVolume)
    return {"CHANGE_MICROPHONE_VOLUME_MULTIPLIER", {"volume=" + ratioText(trkbarMicrophoneVolume)}};
  if (control == trkbarSpeakerVolume)
    return {"CHANGE_SPEAKER_VOLUME_MULTIPLIER", {"volume=" + ratioText(trkbarSpeakerVolume)}};
  if (control == trkbarAutoMuteVolume_audioin) {
    const TTrackBar* bar = trkbarAutoMuteVolume_audioin;
    long double ratio = 0;
    // The auto-mute position goes through a curve instead of the plain ratio of the other two
    // sliders. The middle is divided as a long double, so 0 and 31 give 15.5 and not 15.
    expRescale_expand_lower_range(3.0L, bar->Min(), bar->Max(), (bar->Min() + bar->Max()) / 2.0L,
                                  bar->Position(), ratio);
    return {"CHANGE_AUTOMUTE_VOLUME", {"volume=" + FloatToStr(double(ratio))}};
  }
  if (control == zknobTalkDetectionThreshold) {
    // Maps the knob's 0 to 100 onto 0 to 32767, rounded to the nearest whole number. The default
    // 35 gives 0.35 * 32767 = 11468.45 and is sent as 11468.
    const long threshold =
        std::lround(zknobTalkDetectionThreshold->Position() / 100.0 * 32767.0);
    return {"CHANGE_TALK_DETECTION_THRESHOLD",
            {"volume_threshold=" + IntToStr(int64_t(threshold))}};
  }
  throw Exception(
      "(TfrmMiniNav.settingsControlToDetails) Unknown windows control. No details information "
      "available.");
}

void TMiniNavAudioSettings::sendCommandFromMURQS(TControl* control) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!control)
    throw Exception("(TfrmMiniNav.sendCommandFromMURQS) The windows control is not assigned.");
  // Without this test the command path would see the missing connection itself and could warn the
  // user at each slider movement. The stored value is not affected.
  if (!face_.isRovioConnected()) return;
  const TMiniNavSettingCommand details = settingsControlToDetails(control);
  commands_.sendCommand(details.command, details.parameters);
}

void TMiniNavAudioSettings::storeValue(TTrackBar* control) {
  if (isKnob(control, *this))
    quickSaveIniVar_integer(MINI_NAV_KNOBS_SECTION, control->Name() + "_value",
                            control->Position());
  else
    quickSaveIniVar_integer(MINI_NAV_TRACKBARS_SECTION, control->Name() + "_position",
                            control->Position());
}

void TMiniNavAudioSettings::changed(TTrackBar* control) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Stored before it is sent, so the value is kept even when sending raises.
  storeValue(control);
  sendCommandFromMURQS(control);
}

void TMiniNavAudioSettings::cmdResetVolumesClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Only the sliders are in this table. Setting their position raises no mouse event, so the loop
  // has to store and send each one itself.
  const std::pair<TTrackBar*, int32_t> defaults[] = {
      {trkbarMicrophoneVolume, MINI_NAV_DEFAULT_MICROPHONE_VOLUME},
      {trkbarSpeakerVolume, MINI_NAV_DEFAULT_SPEAKER_VOLUME},
      {trkbarAutoMuteVolume_audioin, MINI_NAV_DEFAULT_AUTOMUTE_VOLUME}};
  // The three positions are stored as well: the reset holds at the next start.
  for (const auto& [bar, value] : defaults) {
    bar->SetPosition(value);
    storeValue(bar);
    sendCommandFromMURQS(bar);
  }
  // Setting the knob runs its change handling (stored and sent), then it is sent once more.
  zknobTalkDetectionThreshold->SetPosition(MINI_NAV_DEFAULT_TALK_THRESHOLD);
  sendCommandFromMURQS(zknobTalkDetectionThreshold);
}
