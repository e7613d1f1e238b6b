#pragma once
// TfrmEmoExpressivLab ("Emotiv Expressiv Lab"): the workbench around the Expressiv
// sensitivities frame: the sensor map, "Initialize Emotiv", the profile buttons ("Load User",
// "New User", "Save User") with the current profile on the status bar, and a sound on looking
// left or right. The form is made once and reused.
// Threads: the GUI thread only; every headset request goes to the publisher (engine 0). It
// never calls the engine and never writes a profile outside the profiles folder.
#include <string>

#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/tab_controls.h"

class TframeEmoExpressivSensitivities;
class TframeEmotivSensorMap;
class TframeHelpInstructionsLite;
class TStatusBar;
class TVSI_EmoExpressivComponent;
class TVSI_PromptComponent;

class TfrmEmoExpressivLab : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmEmoExpressivLab, TShellForm)
  explicit TfrmEmoExpressivLab(TComponent* AOwner);

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabComponents;
  TTabSheet* tabMain;
  TVSI_EmoExpressivComponent* emoExpressiv1;
  TButton* cmdInitializeEmotiv;
  TButton* cmdLoadUser;
  TButton* cmdNewUser;
  TButton* cmdSaveUser;
  TframeEmotivSensorMap* frameEmotivSensorMap1;
  TframeEmoExpressivSensitivities* frameEmoExpressivSensitivities1;
  TframeHelpInstructionsLite* frameHelpInstructionsLite1;
  TStatusBar* statusBar;  // panel 0: messages, panel 2: the profile
  TVSI_PromptComponent* promptNewUserName;

  void cmdInitializeEmotivClick(TObject* Sender);
  void cmdLoadUserClick(TObject* Sender);
  void cmdNewUserClick(TObject* Sender);
  void cmdSaveUserClick(TObject* Sender);

  std::string messageText() const;
  std::string profileText() const;

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  void setPanel(int index, const std::string& text);
};
