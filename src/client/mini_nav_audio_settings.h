#pragma once
// TMiniNavAudioSettings: the driving screen's sound settings of the Rovio: the microphone,
// speaker and auto-mute volume sliders (0 to 31) and the talk detection threshold knob, with
// "Reset Volumes". Each value is kept in the settings file (the sliders' positions in section
// "TRACKBARS" as "<name>_position", the knob's value in "Brannick Knobs" as "<name>_value"),
// loaded once at the form's start-up (defaults 15, 31, 3 and 35), stored on every change by the
// user and sent to the server while the Rovio is connected. "Reset Volumes" sets the defaults,
// stores them all and sends each.
//
// GUI thread only (the form's). It never blocks and shows no box.
#include <cstdint>
#include <string>
#include <vector>

#include "client/mini_nav_commands.h"
#include "plat/thread_checker.h"
#include "vcl/button_controls.h"
#include "vcl/track_bar.h"

inline constexpr const char* MINI_NAV_TRACKBARS_SECTION = "TRACKBARS";
inline constexpr const char* MINI_NAV_KNOBS_SECTION = "Brannick Knobs";
inline constexpr int32_t MINI_NAV_DEFAULT_MICROPHONE_VOLUME = 15;
inline constexpr int32_t MINI_NAV_DEFAULT_SPEAKER_VOLUME = 31;
inline constexpr int32_t MINI_NAV_DEFAULT_AUTOMUTE_VOLUME = 3;
inline constexpr int32_t MINI_NAV_DEFAULT_TALK_THRESHOLD = 35;

// A command and its "name=value" parameters.
struct TMiniNavSettingCommand {
  std::string command;
  std::vector<std::string> parameters;
};

class TMiniNavAudioSettings {
 public:
  // The controls are made with owner as their owner, on parent.
  TMiniNavAudioSettings(TComponent* owner, TWinControl* parent, TMiniNavCommandFace& face,
                        TMiniNavCommandPath& commands);
  TMiniNavAudioSettings(const TMiniNavAudioSettings&) = delete;
  TMiniNavAudioSettings& operator=(const TMiniNavAudioSettings&) = delete;

  // --- design-time components ---
  TTrackBar* trkbarMicrophoneVolume;
  TTrackBar* trkbarSpeakerVolume;
  TTrackBar* trkbarAutoMuteVolume_audioin;
  // The talk detection threshold knob (0 to 100, a percentage).
  TTrackBar* zknobTalkDetectionThreshold;
  TButton* cmdResetVolumes;

  // The stored values (or the defaults) into the controls.
  void loadSettings();
  // The command and parameters a control sends; another control raises "(TfrmMiniNav.
  // settingsControlToDetails) Unknown windows control. No details information available.".
  TMiniNavSettingCommand settingsControlToDetails(TControl* control) const;
  // While connected: the control's command; otherwise nothing.
  void sendCommandFromMURQS(TControl* control);
  void cmdResetVolumesClick();

 private:
  void storeValue(TTrackBar* control);
  // The user's change of a control: stored, then sent.
  void changed(TTrackBar* control);

  TMiniNavCommandFace& face_;
  TMiniNavCommandPath& commands_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
