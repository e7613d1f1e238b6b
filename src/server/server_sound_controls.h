#pragma once
// TServerSoundControls: the sound controls of the server's "Rovio Video Stream" tab: the
// "Microphone Volume", "Speaker Volume" and "Auto-Mute (Rovio mic volume while moving or you are
// talking)" track bars (0 to 31, each keeping its position in the ini file), the "Talk Detection
// Threshold" knob (0 to 100, 35 at design time), "Sync" and the "Rovio Is Moving" LED. A track
// bar's change sets its multiplier (position / 31), the knob's the threshold (trunc(value / 100
// × 32767)); "Sync" brings the controls up to the processing's values, which remote commands
// change without moving them.
//
// GUI thread only (a checker holds it to the thread that made it). It never shows a dialog.
#include <functional>

#include "plat/thread_checker.h"
#include "server/server_sound_processing.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"

class TImageList;

inline constexpr int SOUND_TRACKBAR_MAX = 31;
inline constexpr int TALK_KNOB_MAX = 100;
inline constexpr int TALK_KNOB_DESIGN_VALUE = 35;

class TServerSoundControls {
 public:
  // The controls are owned by owner and placed on parent.
  TServerSoundControls(TComponent* owner, TWinControl* parent, TServerSoundProcessing& processing);
  TServerSoundControls(const TServerSoundControls&) = delete;
  TServerSoundControls& operator=(const TServerSoundControls&) = delete;

  // --- design-time components ---
  TJvTrackBarExtended* trkbarMicrophoneVolume;
  TJvTrackBarExtended* trkbarSpeakerVolume;
  TJvTrackBarExtended* trkbarAutoMuteVolume_audioin;
  TTrackBar* zknobTalkDetectionThreshold;
  TButton* cmdSyncAudioOverrides_;
  TImage* ledRovioIsMoving;
  TImageList* imglstMovingLED;  // OFF 0, ON 1

  // After a control changed a value of the processing (the form copies them into its fields).
  std::function<void()> onValuesChanged;

  // --- handlers ---
  void trkbarMicrophoneVolumeChanged(TObject* Sender);
  void trkbarSpeakerVolumeChanged(TObject* Sender);
  void trkbarAutoMuteVolume_audioinChanged(TObject* Sender);
  void zknobTalkDetectionThresholdChange(TObject* Sender);
  // A multiplier outside 0..1 raises "(ratioToTrackbarPosition) Invalid ratio: " + value.
  void cmdSyncAudioOverrides_Click(TObject* Sender);
  // The LED follows the flag.
  void showRobotMoving(bool moving);
  bool isMovingLEDLit() const { return movingLEDLit_; }

 private:
  TJvTrackBarExtended* makeTrackBar(TComponent* owner, TWinControl* parent, const char* name,
                                    const char* caption, int top, int defaultPosition);
  // A track bar's change: its ratio into that gain.
  void takeGain(long double TServerSoundGains::*gain, TTrackBar* bar);
  void changed();

  TServerSoundProcessing& processing_;
  bool syncing_ = false;  // "Sync" moves the controls: their changes are not the user's
  bool movingLEDLit_ = false;
  plat::ThreadChecker ownerThread_;
};
