/*
 * Ties a wizard control to the assistant that runs it. The assistant has to be attached before the
 * frame start-up message arrives, because that message hands it control through initialize, once
 * only. Page changes pass through DoActivePageChanging, which notes their direction and starting
 * index, and the position queries share one checked read of the active index.
 */
#include "shellkit/wizard_extended.h"

#include "foundation/messaging/message_numbers.h"
#include "rtl/exception.h"

TJvWizardExtended::TJvWizardExtended(TComponent* AOwner) : TJvWizard(AOwner) {
  SetMessageHandler(WM_FRAMESTARTUP, &TJvWizardExtended::WMInitialize);
}

TJvWizardExtended::~TJvWizardExtended() = default;

void TJvWizardExtended::DestroyContents() {
  // The assistant holds this wizard uncounted: it goes before the pages do.
  assistant_.reset();
  TJvWizard::DestroyContents();
}

void TJvWizardExtended::setWizardAssistant(const IPtr<IWizardAssistant>& assistant) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  assistant_ = assistant;
}

void TJvWizardExtended::setDestinationWizard(TCustomForm* form) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (!assistant_)
    throw Exception(
        "(TJvWizardExtended.setDestinationWizard) Our Wizard Assistant property is unassigned.");
  assistant_->setDestinationWizard(form);
}

int TJvWizardExtended::checkedActiveIndex(const TJvWizardCustomPage* page,
                                          const char* operation) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  const std::string prefix = std::string("(TWizardAssistant.") + operation + ") ";
  if (!page) throw Exception(prefix + "The page is unassigned.");
  if (!ActivePage()) throw Exception(prefix + "The wizard does not have an active page.");
  return ActivePageIndex();
}

bool TJvWizardExtended::isPageEqualOrForwardTo(const TJvWizardCustomPage* page) const {
  // With the active page at index 3, a page at index 3 or 2 gives true and one at index 4 gives
  // false.
  return checkedActiveIndex(page, "isPageEqualOrForwardTo") >= IndexOfPage(page);
}

bool TJvWizardExtended::isActivePageEqualTo(const TJvWizardCustomPage* page) const {
  return checkedActiveIndex(page, "isActivePageEqualTo") == IndexOfPage(page);
}

bool TJvWizardExtended::isActivePageForwardTo(const TJvWizardCustomPage* page) const {
  return checkedActiveIndex(page, "isActivePageForwardTo") > IndexOfPage(page);
}

void TJvWizardExtended::DoActivePageChanging(TJvWizardCustomPage*& ToPage) {
  const int leaving = ActivePageIndex();
  // Set before the inherited call, so code run by that call already sees the new direction. Going
  // from index 4 to 2 is backward, from 4 to 5 forward; a nil target keeps the previous direction.
  if (ToPage) pageChangeDir_ = IndexOfPage(ToPage) < leaving ? pcdBackward : pcdForward;
  TJvWizard::DoActivePageChanging(ToPage);
  // The index was read before the inherited call but is stored after it, so an exception there
  // leaves the earlier value in place.
  pageIndexBeforeChange_ = leaving;
}

void TJvWizardExtended::WMInitialize(TMessage&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (initialized_ || HasState(csDesigning)) return;
  if (!assistant_)
    throw Exception(
        "(TJvWizardExtended.WMInitialize) Our Wizard Assistant property is unassigned.  Was "
        "WizardAssist.initializeAllWizards() called from the main form startup method?");
  // Set before initialize runs, so a start-up message arriving during that call returns at the
  // check above. The missing-assistant exception comes earlier and leaves the flag false, so a
  // later message can still initialize.
  initialized_ = true;
  assistant_->initialize(vsi_AutomaticMode);
}
