/*
 * Hosts separate wizard forms inside the tabs of one page control and moves the user between them.
 * linkEmbeddedForm records which form goes with which panel, and startUpForm later parents the
 * forms into those panels. From then on a wizard's tab is found by walking up from its form, so
 * switchToWizard works once that parenting is done. callWizard pushes the caller on stack_ before
 * switching; wizardRequestsExit pops it to go back, or closes the set when nothing is left to pop.
 * ownerForm_ carries the first wizard from showWizard to startUpForm.
 */
#include "skype/wizard_set_form.h"

#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"
#include "shellkit/wizard_assistant.h"

namespace {
// A plain pointer that owns nothing: setWizardSetForm fills it and the destructor of the
// registered set clears it.
TfrmWizardSet1* gWizardSet = nullptr;
}  // namespace

// Builds nine hidden tabs, each with an empty panel. No wizard form is touched here, since the
// links do not exist until linkEmbeddedForm is called.
TfrmWizardSet1::TfrmWizardSet1(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmWizardSet1");
  SetCaption("Wizards");
  SetBounds(0, 0, 780, 560);
  restorePositionAtStartUp_ = true;
  pagWizardSet = addControl<TPageControl>(this, "pagWizardSet");
  pagWizardSet->SetAlign(alClient);
  tabSkypeDetection =
      addWizardTab("tabSkypeDetection", "Skype Detect", "embedSkypeDetection", embedSkypeDetection);
  tabSkypeAuthorization = addWizardTab("tabSkypeAuthorization", "Skype Auth",
                                       "embedSkypeAuthorization", embedSkypeAuthorization);
  tabSkypeLaunch =
      addWizardTab("tabSkypeLaunch", "Skype Launch", "embedSkypeLaunch", embedSkypeLaunch);
  tabSkypeRemoteServer = addWizardTab("tabSkypeRemoteServer", "Skype Remote Server",
                                      "embedSkypeRemote", embedSkypeRemote);
  tabSkypeContactsList = addWizardTab("tabSkypeContactsList", "Skype Contacts List",
                                      "embedSkypeContactsList", embedSkypeContactsList);
  tabRovioConfiguration = addWizardTab("tabRovioConfiguration", "Rovio Configuration",
                                       "embedRovioConfiguration", embedRovioConfiguration);
  TabSheet1 = addWizardTab("TabSheet1", "Skype Account Configuration",
                           "embedSkypeAccountConfiguration", embedSkypeAccountConfiguration);
  tabEmotivConfiguration = addWizardTab("tabEmotivConfiguration", "Emotiv Configuration",
                                        "embedEmotivConfiguration", embedEmotivConfiguration);
  // The client's contacts wizard calls its search wizard here.
  tabSearchForNewServers = addWizardTab("tabSearchForNewServers", "Search For New Servers",
                                        "embedSearchForNewServers", embedSearchForNewServers);
  disableCloseButton(this);
}

TfrmWizardSet1::~TfrmWizardSet1() {
  // A base class destructor cannot reach this class's DestroyContents override, so the forms are
  // given back here as well. If DestroyContents has already run, links_ is empty and this does
  // nothing.
  releaseEmbeddedForms();
  // Destroying a set that is not the registered one must leave the registration alone.
  if (gWizardSet == this) gWizardSet = nullptr;
}

// Unparents a form only while it still sits in its linked panel; one that has been moved elsewhere
// keeps its new parent. Clearing links_ makes a second call harmless.
void TfrmWizardSet1::releaseEmbeddedForms() {
  for (const Link& link : links_)
    if (link.form && link.form->Parent() == link.panel) link.form->SetParent(nullptr);
  links_.clear();
}

void TfrmWizardSet1::DestroyContents() {
  releaseEmbeddedForms();
  TShellForm::DestroyContents();
}

// Creates the nesting tab, panel, form that findOwnerTab depends on: putting another control
// between the tab and the panel would break the lookup. The new panel is returned through the
// reference, which the constructor binds to the matching embed field.
TTabSheet* TfrmWizardSet1::addWizardTab(const std::string& tabName, const std::string& caption,
                                        const std::string& panelName, TPanel*& panel) {
  TTabSheet* tab = newTabSheet(this, pagWizardSet, tabName, caption);
  // Stays hidden until switchToWizard first needs the tab.
  tab->SetTabVisible(false);
  panel = addControl<TPanel>(tab, panelName);
  panel->SetAlign(alClient);
  panel->SetCaption("");
  panel->SetBevelOuter(bvNone);  // the embedded form fills it to its edges
  return tab;
}

// Keeps one link per panel: linking a panel again replaces its form, and a null form leaves the
// panel without one. This is bookkeeping only; the parent changes in startUpForm.
void TfrmWizardSet1::linkEmbeddedForm(TPanel* panel, TCustomForm* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  for (Link& link : links_)
    if (link.panel == panel) {
      link.form = form;
      // Asks the form to report its destruction, which arrives in Notification as opRemove.
      if (form) form->FreeNotification(this);
      return;
    }
  links_.push_back({panel, form});
  if (form) form->FreeNotification(this);
}

void TfrmWizardSet1::Notification(TComponent* AComponent, TOperation Operation) {
  TShellForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Runs through all links without stopping, because nothing prevents one form from being linked
  // to two panels. The entry itself stays, with a null form that the other loops skip.
  for (Link& link : links_)
    if (link.form == AComponent) link.form = nullptr;
}

// A direct call would bypass the assignment of ownerForm_, which startUpForm requires. showWizard
// gets past this refusal by naming TShellForm::ShowModal explicitly.
int TfrmWizardSet1::ShowModal() {
  throw Exception(
      "(TfrmWizardSet1.ShowModal) Do not call ShowModal on this form.  Call showWizard instead.");
}

int TfrmWizardSet1::showWizard(TCustomForm* form, bool modal) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (!form) throw Exception("(showWizard) The form that owns the Wizard is unassigned.");
  // Must be set before the form is shown, because startUpForm reads it. A set that has not started
  // leaves the first switch to startUpForm; one already started is switched here.
  ownerForm_ = form;
  if (!modal) {
    Show();
    if (started()) switchToWizard(form);
    return 0;
  }
  // The modal call returns only when the showing ends, so a set that is already started has to
  // switch before it.
  if (started()) switchToWizard(form);
  return TShellForm::ShowModal();
}

void TfrmWizardSet1::startUpForm() {
  if (!ownerForm_)
    throw Exception(
        "(TfrmWizardSet1.WMAppStartup) The form that contains the Wizard to show has not been set "
        "yet.");
  // Begins with an empty stack, so the first wizard's exit ends the showing instead of returning
  // to a caller from an earlier one.
  stack_ = std::make_unique<TWizardStack>();
  // Forms already in their panel are skipped, so a later start-up does not embed them again. This
  // loop must come before switchToWizard, which finds the tab through the parents set here.
  for (const Link& link : links_)
    if (link.form && link.form->Parent() != link.panel) {
      // Shown as the panel's content: the form's client area, without a caption or frame of
      // its own.
      link.form->SetParent(link.panel);
      link.form->SetAlign(alClient);
      link.form->SetBorderStyle(bsNone);
    }
  switchToWizard(ownerForm_);
}

// The forms stay in their panels for the next showing. ownerForm_ is dropped, so the next start-up
// raises unless showWizard has named a form again.
void TfrmWizardSet1::closeForm(bool) {
  ownerForm_ = nullptr;
  stack_.reset();
}

// For a form embedded in embedSkypeLaunch, Parent() is that panel and the panel's Parent() is
// tabSkypeLaunch. Gives null for a null form, a form without a parent, or a grandparent that is
// not a tab sheet; the callers turn that into their own exceptions.
TTabSheet* TfrmWizardSet1::findOwnerTab(TCustomForm* form) const {
  TWinControl* panel = form ? form->Parent() : nullptr;
  auto* tab = dynamic_cast<TTabSheet*>(panel ? panel->Parent() : nullptr);
  if (!tab) return nullptr;
  // A tab sheet may belong to some other page control, so it counts only when it is among this
  // one's pages.
  for (int i = 0; i < pagWizardSet->PageCount(); ++i)
    if (pagWizardSet->Pages(i) == tab) return tab;
  return nullptr;
}

TTabSheet* TfrmWizardSet1::getEmbeddingFormOwnerTab(TCustomForm* form) {
  if (!form)
    throw Exception("(TfrmWizardSet1.getEmbeddingFormOwnerTab) The embedding form is unassigned.");
  TTabSheet* tab = findOwnerTab(form);
  if (!tab)
    throw Exception(
        "(TfrmWizardSet1.getEmbeddingFormOwnerTab) The embedded form's grandparent TTabSheet could "
        "not be found in the pages collection.");
  return tab;
}

// Leaves the stack alone, so a plain switch does not change where a later exit returns to. A null
// form has no tab and ends in the exception, before form is used.
void TfrmWizardSet1::switchToWizard(TCustomForm* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  TTabSheet* tab = findOwnerTab(form);
  if (!tab)
    throw Exception(
        "(TfrmWizardSet1.switchToWizard) Unable to find the tab that owns the embedded form that "
        "owns the target Wizard to call.");
  tab->SetTabVisible(true);
  pagWizardSet->SetActivePage(tab);
  form->Show();
  // Optional: a form without IWizardSetMember is just shown. The member is told last, when its
  // page is already the active one.
  IPtr<IWizardSetMember> member;
  if (Supports<IWizardSetMember>(form, member)) member->enterWizardSet();
}

// Both lookups come before the push, so a caller without a tab or a wizard control raises with the
// stack unchanged.
void TfrmWizardSet1::callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                                IPtr<IWizardDetails>& details, bool retryOnReturn) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  TTabSheet* tab = findOwnerTab(callingForm);
  if (!tab)
    throw Exception(
        "(TfrmWizardSet1.callWizard) Unable to find the Tab that contains the calling Wizard's "
        "owner form.");
  TJvWizardExtended* wizard = findWizardOfForm(callingForm);
  if (!wizard)
    throw Exception(
        "(TfrmWizardSet1.callWizard) The form that was supposed to containg the caling wizard does "
        "not contain an extended wizard control.");
  // There is no stack before start-up or after closeForm, so a call at such a time makes one.
  if (!stack_) stack_ = std::make_unique<TWizardStack>();
  stack_->push(wizard, tab, details, retryOnReturn, callingForm);
  switchToWizard(destinationForm);
}

// If wizard A calls B with retryOnReturn and B exits with mrOk, A is popped, shown again and its
// step retried. If B exits with mrCancel, A is shown but nothing is retried. When A then exits,
// the stack is empty and the set closes with A's result.
void TfrmWizardSet1::wizardRequestsExit(int modalResult, TCustomForm* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  IPtr<IWizardSetMember> member;
  // The leaving wizard is told first, before the caller it returns to is entered.
  if (form && Supports<IWizardSetMember>(form, member)) member->leaveWizardSet();
  if (!stack_ || stack_->isEmpty()) {
    SetModalResult(modalResult);
    // The modal result ends a modal showing; a set shown with Show() has no modal loop to react to
    // it and must be closed.
    if (!IsShowingModal()) Close();
    return;
  }
  IPtr<IWizardDetails> details;
  stack_->pop(details);
  if (!details)
    throw Exception(
        "(TfrmWizardSet1.wizardRequestsExit) How strange, the wizard interface is unassigned.");
  switchToWizard(details->getOwnerForm());
  // The retry follows the switch, so the caller's page is already showing when its step runs
  // again.
  if ((modalResult == mrOk || modalResult == mrYes) && details->isRetryOnReturn()) {
    IPtr<IWizardAssistant> assistant;
    details->getAssistant(assistant);
    if (assistant) assistant->retryStep();
  }
}

void setWizardSetForm(TfrmWizardSet1* form) { gWizardSet = form; }
TfrmWizardSet1* wizardSetForm() { return gWizardSet; }

// Tests the form before the set, so a null form is reported as such even when no set is
// registered.
int showWizard(TCustomForm* form, bool modal) {
  if (!form) throw Exception("(showWizard) The form that owns the Wizard is unassigned.");
  if (!gWizardSet) throw Exception("(showWizard) The Wizard Set form has not been created yet.");
  return gWizardSet->showWizard(form, modal);
}
