#pragma once
// TJvWizardExtended: the wizard control every set-up wizard form of the programs holds. Beyond
// the plain control it carries the wizard assistant that runs its steps (attached by
// initializeAllWizards, initialized by the first frame start-up message), the direction of the
// page change in progress, and the settings the assistant reads. It takes part in the start-up
// barrier: it answers initialized once its frame start-up message arrived.
//
// GUI thread only. It never runs a step itself: the assistant does.
#include <functional>

#include "foundation/system/needs_global_initialization.h"
#include "plat/messages.h"
#include "shellkit/wizard_interfaces.h"
#include "vcl/wizard.h"

enum TPageChangeDir { pcdForward, pcdBackward };

class TJvWizardExtended : public TJvWizard, public virtual INeedsGlobalInitialization {
 public:
  explicit TJvWizardExtended(TComponent* AOwner);
  ~TJvWizardExtended() override;
  RTL_CLASS_NAME(TJvWizardExtended, TJvWizard)

  // Passed to the assistant's initialize: walk the auto-start steps and close with OK.
  bool vsi_AutomaticMode = false;
  // After a step succeeds, move to the next page.
  bool vsi_AutoSwitchPageOnSuccess = false;
  // Apply the step-order rule also when the target is not a standard interior page.
  bool vsi_AlwaysRequireSuccessBeforePageChange = false;
  // Called once by the assistant at the end of its initialization, with the owner form.
  TNotifyEvent vsi_OnShow;

  // The attached assistant (empty before initializeAllWizards).
  void getWizardAssistant(IPtr<IWizardAssistant>& assistant) const { assistant = assistant_; }
  IPtr<IWizardAssistant> wizardAssistant() const { return assistant_; }
  void setWizardAssistant(const IPtr<IWizardAssistant>& assistant);
  // Forwards to the assistant (before completing a step with twiSwitchToWizard or twiCallWizard).
  void setDestinationWizard(TCustomForm* form);

  // The direction of the page change in progress or last made.
  TPageChangeDir pageChangeDir() const { return pageChangeDir_; }
  // The index of the page that was active when the last page change started.
  int pageIndexBeforeChange() const { return pageIndexBeforeChange_; }

  // Active index >=, =, > the page's index. A nil page raises "(TWizardAssistant.<operation>)
  // The page is unassigned.", no active page "(TWizardAssistant.<operation>) The wizard does
  // not have an active page."
  bool isPageEqualOrForwardTo(const TJvWizardCustomPage* page) const;
  bool isActivePageEqualTo(const TJvWizardCustomPage* page) const;
  bool isActivePageForwardTo(const TJvWizardCustomPage* page) const;

  // INeedsGlobalInitialization: the frame start-up message has arrived.
  bool isInitialized() override { return initialized_; }

 protected:
  void DoActivePageChanging(TJvWizardCustomPage*& ToPage) override;
  void DestroyContents() override;

 private:
  // WM_FRAMESTARTUP, once: initializes the assistant with vsi_AutomaticMode.
  void WMInitialize(TMessage& message);
  int checkedActiveIndex(const TJvWizardCustomPage* page, const char* operation) const;

  IPtr<IWizardAssistant> assistant_;
  bool initialized_ = false;
  TPageChangeDir pageChangeDir_ = pcdForward;
  int pageIndexBeforeChange_ = -1;
};
