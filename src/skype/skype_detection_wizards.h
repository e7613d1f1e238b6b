#pragma once
// The Skype detection wizards: TfrmWizardSkypeDetection ("Skype Detection") makes sure no Skype
// client runs, starts the Skype 4 client under the program's account, finds its API, waits for
// the user to allow the program, checks the prepared environment and the version "4.1";
// TfrmWizardLaunchSkype ("Run Skype") starts the registry's Skype program file when no client is
// found; TfrmManualSkypeAuthorization ("Manual Skype Authorization") tells the user how to allow
// the program when the client refuses. Each is a page of the wizard set; the detection wizard
// calls the other two through it (the program's main hands it the two forms).
//
// GUI thread only. They reach the client only through the global comm manager, the window finder
// and the process starter; none waits or pumps messages itself.
#include <string>

#include "foundation/system/create_process.h"
#include "shellkit/check_box_extended.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"

// Which account the launch step starts the client under.
struct TSkypeDetectionAccount {
  // Key of ini section SKYPE_SECTION: "SKYPE_NAME_FOR_HUBRION" or "SKYPE_NAME_FOR_REMLINK".
  std::string iniKey;
  // Whether the command-line switch skypeInstance names the account instead (the server's).
  bool skypeInstanceSwitch = false;
};

// The process-wide Skype program file path (empty until looked up).
std::string& skypeExecutablePath();

class TfrmManualSkypeAuthorization : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmManualSkypeAuthorization, TShellForm)
  explicit TfrmManualSkypeAuthorization(TComponent* AOwner);

  TJvWizardExtended* wizManualSkypeAuthorization;

 protected:
  void startUpForm() override;
};

class TfrmWizardLaunchSkype : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardLaunchSkype, TShellForm)
  explicit TfrmWizardLaunchSkype(TComponent* AOwner);

  TJvWizardExtended* wizLaunchSkype;
  TJvWizardWelcomePage* wizPageWelcome;
  TWizardStepPage wizPageLaunchSkype;
  TJvWizardWelcomePage* wizPageSuccess;
  TJvCreateProcess* prcSkype;

 protected:
  // Raises "(TfrmWizardLaunchSkype.WMAppStartup)\r\n --> The global Skype EXE location variable
  // is empty." when no program file is known; the form's frames then get no start-up.
  void startUpForm() override;
};

class TfrmWizardSkypeDetection : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardSkypeDetection, TShellForm)
  TfrmWizardSkypeDetection(TComponent* AOwner, TSkypeDetectionAccount account);
  // The server's account (SKYPE_NAME_FOR_HUBRION, the skypeInstance switch).
  explicit TfrmWizardSkypeDetection(TComponent* AOwner);
  void setAccount(TSkypeDetectionAccount account) { account_ = std::move(account); }

  // The wizards it calls (the program's main hands them over).
  void setCalledWizards(TfrmWizardLaunchSkype* launch, TfrmManualSkypeAuthorization* manual) {
    launchWizard_ = launch;
    manualWizard_ = manual;
  }

  TJvWizardExtended* wizSkypeDetection;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizPageWelcome;
  TJvWizardInteriorPage* wizPageCloseSkypeFirst_;
  TCheckBoxExtended* chkSkipStep_closeskype;
  TWizardStepPage wizpageLaunchSkype4_;
  TCheckBox* chkSkipThisStep_launchskype;
  TWizardStepPage wizPageDetectingSkype;
  TWizardStepPage wizPageWaitingForAuthorization;
  TWizardStepPage wizpageValidateSkypeEnv;
  TWizardStepPage wizPageSkypeVersionCheck;
  TJvWizardWelcomePage* wizPageSUCCESS;
  TPanel* pnlButtons;
  TButton* cmdGetSkype;
  TButton* cmdTechSupport;
  TButton* cmdPrivacyOptions;
  TButton* cmdAuthorize;
  TJvCreateProcess* prcSkype;

  // The launch step's program file and command line ("/username:<name>", or "" for no name).
  std::string skype4ProgramFile() const;
  std::string launchCommandLine() const;

 protected:
  void startUpForm() override;

 private:
  void wireSteps();
  // Sets the page's status from the attach state (minimum: the state the page waits for).
  void evaluateAttachState(TJvWizardInteriorPage* page, bool timedOut, uint8_t minimum);
  void authorizeClick();

  TSkypeDetectionAccount account_;
  TfrmWizardLaunchSkype* launchWizard_ = nullptr;
  TfrmManualSkypeAuthorization* manualWizard_ = nullptr;
};
