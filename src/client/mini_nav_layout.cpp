#include "client/mini_nav_layout.h"

#include "client/mini_nav_audio_settings.h"
#include "client/mini_nav_form.h"
#include "client/mini_nav_headset.h"
#include "headset/emo_cog_act_with_thresh_frame.h"
#include "headset/frame_emo_gyro_left_right_turn.h"
#include "robot/rovio_command_mode_frame.h"
#include "robot/rovio_video_preview_frame.h"
#include "shellkit/recording_time_frame.h"

namespace {

constexpr int kGap = 8;
constexpr int kButtonWidth = 164;
constexpr int kButtonHeight = 25;
constexpr int kInfoHeight = 160;
// The drive pad's rows and the top of the robot's report below it.
constexpr int kPadRows = 7;
constexpr int kLowerTop = kGap + kPadRows * (kButtonHeight + kGap / 2) + kGap;
// Below the robot's report: the recording, then the sound settings.
constexpr int kRecordingTop = kLowerTop + 152;

void place(TControl* c, int left, int top, int width, int height) {
  if (c) c->SetBounds(left, top, width, height);
}

// A button of the pad at column col, row row of a grid that starts at (left, top); its caption
// is its hint when it has none.
void padButton(TButton* b, int left, int top, int col, int row) {
  if (!b) return;
  if (b->Caption().empty()) b->SetCaption(b->Hint());
  place(b, left + col * (kButtonWidth + kGap / 2), top + row * (kButtonHeight + kGap / 2),
        kButtonWidth, kButtonHeight);
}

}  // namespace

void layOutMiniNav(TfrmMiniNav& f) {
  // The help and the session log take the bottom; the pages the rest.
  f.pagInfo_->SetHeight(kInfoHeight);
  f.pagInfo_->SetAlign(alBottom);

  // CONNECT!: the servers, and the call buttons beside them.
  place(f.lstServerNames, kGap, kGap, 240, 160);
  // Room for the three buttons inside the panel's bevel.
  place(f.pnlCallControls, kGap + 240 + kGap, kGap, kButtonWidth + 2 * kGap, 3 * 33 + kGap + 4);
  padButton(f.cmdConnect, kGap, kGap, 0, 0);
  padButton(f.cmdAdd, kGap, kGap + 8, 0, 1);
  padButton(f.cmdHangUp, kGap, kGap + 16, 0, 2);

  // Navigate: the drive pad (rotate, forward, rotate; left, stop, right; back), the camera
  // buttons beside it, the fixed turns below it.
  const int padLeft = kGap, padTop = kGap;
  padButton(f.cmdArrowLeft, padLeft, padTop, 0, 0);
  padButton(f.cmdUpButton, padLeft, padTop, 1, 0);
  padButton(f.cmdArrowRight, padLeft, padTop, 2, 0);
  padButton(f.cmdButtonLeft, padLeft, padTop, 0, 1);
  padButton(f.cmdButtonStop, padLeft, padTop, 1, 1);
  padButton(f.cmdButtonRight, padLeft, padTop, 2, 1);
  padButton(f.cmdButtonDown, padLeft, padTop, 1, 2);
  padButton(f.cmdButtonCameraUp, padLeft, padTop, 3, 0);
  padButton(f.cmdButtonCameraMiddle, padLeft, padTop, 3, 1);
  padButton(f.cmdButtonCameraDown, padLeft, padTop, 3, 2);
  padButton(f.zledRotate_135_Left, padLeft, padTop, 0, 4);
  padButton(f.zledRotate_90_Left, padLeft, padTop, 0, 5);
  padButton(f.zledRotate_45_Left, padLeft, padTop, 0, 6);
  padButton(f.zledRotate_180, padLeft, padTop, 1, 5);
  padButton(f.zledRotate_45_Right, padLeft, padTop, 2, 6);
  padButton(f.zledRotate_90_Right, padLeft, padTop, 2, 5);
  padButton(f.zledRotate_135_Right, padLeft, padTop, 2, 4);
  padButton(f.cmdButtonHome, padLeft, padTop, 3, 4);
  padButton(f.cmdButtonSaveHome, padLeft, padTop, 3, 5);
  padButton(f.cmdButtonTakeAPicture, padLeft, padTop, 3, 6);

  // The speeds, the switches and the robot's report under the pad.
  const int lower = kLowerTop;
  place(f.trkbarFastDrivingSpeed, padLeft, lower, 2 * kButtonWidth, 30);
  place(f.trkbarFastTurningSpeed, padLeft + 2 * kButtonWidth + kGap, lower, 2 * kButtonWidth, 30);
  place(f.switchHeadlight, padLeft, lower + 38, 150, 20);
  place(f.switchInfraredDetector, padLeft + 150 + kGap, lower + 38, 220, 20);
  place(f.peakBattery, padLeft, lower + 66, 2 * kButtonWidth, 20);
  place(f.peakWiFi, padLeft + 2 * kButtonWidth + kGap, lower + 66, 2 * kButtonWidth, 20);
  place(f.ledDocked, padLeft, lower + 94, 90, 20);
  place(f.ledIR, padLeft + 90 + kGap, lower + 94, 60, 20);
  place(f.ledObstacle, padLeft + 150 + 2 * kGap, lower + 94, 90, 20);
  place(f.pnlChargingStatus, padLeft, lower + 122, 2 * kButtonWidth, 20);
  // Its width is the layout's, not its caption's (the time of day changes it).
  if (f.lblLastUpdate) f.lblLastUpdate->SetAutoSize(false);
  place(f.lblLastUpdate, padLeft + 2 * kButtonWidth + kGap, lower + 122, 2 * kButtonWidth, 20);

  // STOP on the headset's tab; the battery check on the components' tab; each log's Clear
  // button at the bottom of its tab, the log above it.
  padButton(f.cmdStop, kGap, kGap, 0, 0);
  padButton(f.cmdCheckBattery, kGap, kGap, 0, 0);
  for (TButton* clear : {f.cmdClearErrors, f.cmdClearRobotCommands}) {
    if (!clear) continue;
    clear->SetHeight(kButtonHeight);
    clear->SetAlign(alBottom);
  }
  place(f.chkSuppressRobotCmds, kGap, kGap + kButtonHeight + kGap, 200, 20);
}

void layOutMiniNavHeadsetTab(TfrmMiniNav& f) {
  // STOP and the command mode fit above the preview, left of the gas pedal.
  constexpr int kStopWidth = 110;
  place(f.cmdStop, kGap, kGap, kStopWidth, kButtonHeight);
  if (TControl* mode = f.frameRovioCommandMode1) {
    mode->SetLeft(kGap + kStopWidth + kGap);
    mode->SetTop(kGap);
  }
  const int previewTop = kGap + kButtonHeight + kGap;
  if (TControl* preview = f.frameRovioVideoPreview1) {
    preview->SetLeft(kGap);
    preview->SetTop(previewTop);
  }
  const int previewWidth = f.frameRovioVideoPreview1 ? f.frameRovioVideoPreview1->Width() : 328;
  const int previewHeight = f.frameRovioVideoPreview1 ? f.frameRovioVideoPreview1->Height() : 272;
  TMiniNavHeadset& h = f.headset();
  // The component itself shows nothing.
  place(h.emoComponent_basicconf, 0, 0, 0, 0);
  const int right = kGap + previewWidth + kGap;
  if (TControl* gas = h.frameEmoCogActWithThresh_gaspedal_1_) {
    gas->SetLeft(right);
    gas->SetTop(kGap);
  }
  const int gasWidth =
      h.frameEmoCogActWithThresh_gaspedal_1_ ? h.frameEmoCogActWithThresh_gaspedal_1_->Width() : 115;
  place(h.frameEmoGyroLeftRightTurn_live_, right + gasWidth + kGap, kGap, 300, previewHeight);
  const int below = previewTop + previewHeight + kGap;
  int left = kGap;
  for (TControl* led : {static_cast<TControl*>(h.ledHeadshakeNO), static_cast<TControl*>(h.ledHeadshakeYES),
                        static_cast<TControl*>(h.ledTripleBlink), static_cast<TControl*>(h.ledHeadMotion)}) {
    place(led, left, below, kButtonWidth, 20);
    left += kButtonWidth + kGap;
  }
  const int buttons = below + 20 + kGap;
  place(h.cmdCalibrateGyro, kGap, buttons, kButtonWidth, kButtonHeight);
  place(h.cmdHelp, kGap + kButtonWidth + kGap, buttons, kButtonWidth, kButtonHeight);
  place(h.cmdUserProfile, kGap + 2 * (kButtonWidth + kGap), buttons, kButtonWidth, kButtonHeight);
  place(h.lblCurrentProfile, kGap + 3 * (kButtonWidth + kGap), buttons + 4, 240, 20);
}

void layOutMiniNavRecordingAndSound(TfrmMiniNav& f) {
  // RECORD and STOP RECORDING share one place (one of them shows), the recording time beside
  // them; the note size meter with the user level's tint below.
  TMiniNavRecording& r = f.recording();
  const int top = kRecordingTop;
  place(r.cmdRecord, kGap, top, kButtonWidth, kButtonHeight);
  place(r.cmdStopRecording, kGap, top, kButtonWidth, kButtonHeight);
  if (TControl* time = r.frameRecordingTime1) {
    time->SetLeft(kGap + kButtonWidth + kGap);
    time->SetTop(top + (kButtonHeight - time->Height()) / 2);
  }
  constexpr int kTint = 20;
  place(r.imgEvernoteTint, kGap, top + 33, kTint, kTint);
  place(r.peakEvernoteNoteLimit, kGap + kTint + kGap, top + 33, 2 * kButtonWidth - kTint - kGap,
        kTint);

  // The sound: microphone and speaker, auto-mute and the talk detection threshold, two to a
  // row in the columns of the speeds above, Reset Volumes under them.
  TMiniNavAudioSettings& a = f.audioSettings();
  const int sound = top + 66;
  const int right = kGap + 2 * kButtonWidth + kGap;
  place(a.trkbarMicrophoneVolume, kGap, sound, 2 * kButtonWidth, 30);
  place(a.trkbarSpeakerVolume, right, sound, 2 * kButtonWidth, 30);
  place(a.trkbarAutoMuteVolume_audioin, kGap, sound + 38, 2 * kButtonWidth, 30);
  place(a.zknobTalkDetectionThreshold, right, sound + 38, 2 * kButtonWidth, 30);
  place(a.cmdResetVolumes, kGap, sound + 76, kButtonWidth, kButtonHeight);
}
