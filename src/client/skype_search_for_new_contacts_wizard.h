#pragma once
// TfrmWizardSkypeSearchForNewContacts ("Search For New Servers"): the wizard the contacts
// wizard's "Search For Servers" button calls in the wizard set. It holds one welcome page and
// the get-Skype and technical support buttons; its Finish or Cancel returns to the caller.
//
// GUI thread only. It sends nothing to Skype and never waits.
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"

class TfrmWizardSkypeSearchForNewContacts : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardSkypeSearchForNewContacts, TShellForm)
  explicit TfrmWizardSkypeSearchForNewContacts(TComponent* AOwner);

  TJvWizardExtended* JvWizard1;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizpageWelcome;
  TPanel* pnlButtons;
  TButton* cmdGetSkype;
  TButton* cmdTechSupport;

 protected:
  void startUpForm() override;
};
