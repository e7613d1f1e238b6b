#pragma once
// TframeEmoLoadUser: the list of the headset's user profiles (the "emu" files of the profiles
// folder, by name, the engine's blank profile left out) with "New User" and "Load User". A new
// user is asked for a name, which must be a plain name (no path separator, "..", control
// character, at most 64 characters); the publisher (engine 0) makes the profile file of that
// name, and loads the chosen one.
// Threads: the GUI thread only; requests go to the publisher, which answers with a profile
// changed line. It never writes a profile outside the profiles folder and never overwrites one.
#include <string>

#include "foundation/messaging/window_messages.h"
#include "shellkit/prompt_component.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"
#include "vcl/list_box.h"
#include "vcl/tab_controls.h"

class TframeEmoLoadUser : public TFrame {
 public:
  RTL_CLASS_NAME(TframeEmoLoadUser, TFrame)
  explicit TframeEmoLoadUser(TComponent* AOwner);

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TButton* cmdNewUserProfile;
  TButton* cmdLoadUserProfile;
  TListBox* lstUserProfileNames;
  TVSI_PromptComponent* promptNewUserName;

  // The profile last created or loaded from this frame ("" after forgetLastChoice).
  const std::string& lastChosenProfile() const { return lastChosenProfile_; }
  void forgetLastChoice() { lastChosenProfile_.clear(); }
  // Lists the profiles anew; "Load User" is enabled when there is one.
  void refreshProfileList();
  int getProfileCount() const { return lstUserProfileNames->Items()->Count(); }

  void cmdNewUserProfileClick(TObject* Sender);
  void cmdLoadUserProfileClick(TObject* Sender);

  // Frame start-up (1035): lists the profiles.
  void WMInitialize(TMessage& message);

 private:
  std::string lastChosenProfile_;
};

// The new-user prompt of the profile screens (its texts and its name check), owned by owner.
TVSI_PromptComponent* newUserNamePrompt(TComponent* owner, const std::string& name);
// Asks for a new user's name: a profile file of that name already there is reported ("FILE: "
// + path + "Already exists. ..."), else the publisher (engine 0) makes the profile. The name
// made, "" when none.
std::string askAndMakeNewUserProfile(TVSI_PromptComponent* prompt);
