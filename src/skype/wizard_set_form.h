#pragma once
// TfrmWizardSet1, the "Wizards" window: every set-up wizard form embedded in a hidden tab of its
// page control. showWizard names the wizard to show first; a wizard may switch to another or
// call another and come back (a stack of callers); the set's modal showing ends when the first
// wizard shown exits. It is the IWizardSet the wizard assistants find through their form's
// parent panel. The program's main links each tab's panel to a wizard form; a tab once shown
// stays visible.
//
// GUI thread only. It never runs a wizard's steps: the wizard's assistant does.
#include <string>
#include <vector>

#include "shellkit/shell_form.h"
#include "shellkit/wizard_details.h"
#include "shellkit/wizard_interfaces.h"
#include "vcl/extctrls.h"
#include "vcl/tab_controls.h"

class TfrmWizardSet1 : public TShellForm, public virtual IWizardSet {
 public:
  RTL_CLASS_NAME(TfrmWizardSet1, TShellForm)
  explicit TfrmWizardSet1(TComponent* AOwner);
  ~TfrmWizardSet1() override;

  TPageControl* pagWizardSet;
  TTabSheet* tabSkypeDetection;
  TTabSheet* tabSkypeAuthorization;
  TTabSheet* tabSkypeLaunch;
  TTabSheet* tabSkypeRemoteServer;
  TTabSheet* tabSkypeContactsList;
  TTabSheet* tabRovioConfiguration;
  TTabSheet* TabSheet1;
  TTabSheet* tabEmotivConfiguration;
  TTabSheet* tabSearchForNewServers;
  TPanel* embedSkypeDetection;
  TPanel* embedSkypeAuthorization;
  TPanel* embedSkypeLaunch;
  TPanel* embedSkypeRemote;
  TPanel* embedSkypeContactsList;
  TPanel* embedRovioConfiguration;
  TPanel* embedSkypeAccountConfiguration;
  TPanel* embedEmotivConfiguration;
  TPanel* embedSearchForNewServers;

  // The wizard form a panel shows (the program's main links them before the first showing).
  void linkEmbeddedForm(TPanel* panel, TCustomForm* form);
  // Shows the set on the form's wizard: modally when asked (its modal result, the first
  // wizard's exit), else at once (0). A nil form raises "(showWizard) The form that owns the
  // Wizard is unassigned."
  int showWizard(TCustomForm* form, bool modal);
  // Refused: "(TfrmWizardSet1.ShowModal) Do not call ShowModal on this form.  Call showWizard
  // instead."
  int ShowModal() override;

  // The tab whose panel holds the form (the form's parent's parent).
  TTabSheet* getEmbeddingFormOwnerTab(TCustomForm* form);
  TCustomForm* ownerForm() const { return ownerForm_; }
  const TWizardStack* wizardStack() const { return stack_.get(); }

  // IWizardSet
  int getHeight() override { return Height(); }
  int getWidth() override { return Width(); }
  void callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                  IPtr<IWizardDetails>& details, bool retryOnReturn) override;
  void switchToWizard(TCustomForm* form) override;
  void wizardRequestsExit(int modalResult, TCustomForm* form) override;
  // An embedded form freed before the set is forgotten, so the set never touches it again.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Gives the embedded forms back (unparented) before the tabs go: they live on their own.
  void DestroyContents() override;
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  struct Link {
    TPanel* panel;
    TCustomForm* form;
  };
  TTabSheet* addWizardTab(const std::string& tabName, const std::string& caption,
                          const std::string& panelName, TPanel*& panel);
  TTabSheet* findOwnerTab(TCustomForm* form) const;
  void releaseEmbeddedForms();

  std::vector<Link> links_;
  TCustomForm* ownerForm_ = nullptr;
  std::unique_ptr<TWizardStack> stack_;
};

// The program's one wizard set (nullptr until the main makes it); showWizard raises "(showWizard)
// The Wizard Set form has not been created yet." without one.
void setWizardSetForm(TfrmWizardSet1* form);
TfrmWizardSet1* wizardSetForm();
int showWizard(TCustomForm* form, bool modal);
