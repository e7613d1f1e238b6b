#pragma once
// TfrmEmotivUserProfiles: the modal form around the user profile list (TframeEmoLoadUser) that
// closes itself with OK as soon as the headset reports a change of profile, and
// showEmotivUserProfiles, through which the driving screen opens it. The program creates the
// form once and reuses it.
// Threads: the GUI thread only. It never loads a profile itself: the frame asks the publisher.
#include <string>

#include "headset/frame_emo_load_user.h"
#include "headset/vsi_emotiv_component.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"

class TfrmEmotivUserProfiles : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmEmotivUserProfiles, TShellForm)
  // Becomes the program's profiles form.
  explicit TfrmEmotivUserProfiles(TComponent* AOwner);
  ~TfrmEmotivUserProfiles() override;

  TframeHelpInstructionsLite* frameHelpInstructionsLite1;
  TframeEmoLoadUser* frameEmoLoadUser1;
  TVSI_EmotivComponent* VSI_EmotivComponent1;
  TButton* btnCancel;

  // The profile of the last profile-changed event since the form started ("" before one).
  const std::string& lastLoadedProfile() const { return lastLoadedProfile_; }

 protected:
  // Clears the last loaded profile and activates the headset component.
  void startUpForm() override;
  // Deactivates the headset component.
  void closeForm(bool wasStarted) override;

 private:
  void profileChanged(const std::string& newProfileUserName);

  std::string lastLoadedProfile_;
};

// The program's profiles form (nil until made).
extern TfrmEmotivUserProfiles* frmEmotivUserProfiles;

// Forgets the frame's last choice, lists the profiles, shows the form modally: true when it
// closed with OK (a profile was loaded or made). No form raises.
bool showEmotivUserProfiles();
