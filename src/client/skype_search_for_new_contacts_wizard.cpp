/*
 * Builds a one-page wizard in its constructor: the button row first, then the wizard with its
 * route map, the shared contact wizard setup and the welcome page. All it does afterwards is
 * return to that page at start-up.
 */
#include "client/skype_search_for_new_contacts_wizard.h"

#include "skype/skype_contacts_list_wizard.h"
#include "skype/skype_detection_wizards.h"

TfrmWizardSkypeSearchForNewContacts::TfrmWizardSkypeSearchForNewContacts(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmWizardSkypeSearchForNewContacts");
  SetCaption("Search For New Servers");
  SetBounds(0, 0, 760, 520);
  restorePositionAtStartUp_ = true;
  pnlButtons = addSkypeWizardButtonRow(this, this,
                                       {{&cmdGetSkype, "cmdGetSkype", "Get Skype Now"},
                                        {&cmdTechSupport, "cmdTechSupport", "Tech Support Forum"}});
  JvWizard1 = newWizard(this, this, "JvWizard1", &routeMap);
  setUpContactWizard(JvWizard1, false);
  wizpageWelcome = addWelcomePage(JvWizard1, "wizpageWelcome", "Welcome", "Subtitle");
  // The one page is also the last: it ends the wizard.
  using enum TJvWizardButtonKind;
  wizpageWelcome->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
}

// Page 0 is the welcome page, the only one added, so the index is valid once the constructor has
// run.
void TfrmWizardSkypeSearchForNewContacts::startUpForm() { JvWizard1->SetActivePageIndex(0); }
