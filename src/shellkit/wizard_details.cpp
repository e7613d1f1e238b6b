/*
 * Records which wizard called another, and hands the records back in reverse order. push gives the
 * caller the same counted object that it stores, so the record outlives its removal by pop for as
 * long as someone holds it.
 */
#include "shellkit/wizard_details.h"

#include "rtl/exception.h"

TWizardDetails::TWizardDetails(TJvWizardExtended* wizard, bool retryOnReturn,
                               TCustomForm* ownerForm, TTabSheet* ownerTab)
    : TPostMessageUserData("TWizardDetails"),
      wizard_(wizard),
      ownerTab_(ownerTab),
      ownerForm_(ownerForm),
      retryOnReturn_(retryOnReturn) {
  // Must come before the next line, which calls through the pointer. A throw here reaches push
  // before it has changed the caller's details or the stack.
  if (!wizard) throw Exception("(TWizardDetails.Create) The Wizard is unassigned.");
  assistant_ = wizard->wizardAssistant();
  if (!assistant_) throw Exception("(TWizardDetails.Create) The Wizard has no assistant.");
  if (!ownerTab) throw Exception("(TWizardDetails.Create) The owner tab is unassigned.");
  if (!ownerForm) throw Exception("(TWizardDetails.Create) The owner form is unassigned.");
}

void TWizardStack::push(TJvWizardExtended* wizard, TTabSheet* ownerTab,
                        IPtr<IWizardDetails>& details, bool retryOnReturn,
                        TCustomForm* ownerForm) {
  details = IPtr<IWizardDetails>(new TWizardDetails(wizard, retryOnReturn, ownerForm, ownerTab));
  entries_.push_back(details);
}

void TWizardStack::pop(IPtr<IWizardDetails>& details) {
  // Cleared first, so an empty stack does not leave the caller with an earlier record.
  details.reset();
  if (entries_.empty()) return;
  details = entries_.back();
  entries_.pop_back();
}
