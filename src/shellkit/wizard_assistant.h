#pragma once
// TWizardAssistant: turns a TJvWizardExtended into a sequence of tested steps. Attached to every
// extended wizard by initializeAllWizards and initialized by the wizard's first frame start-up
// message, it owns the wizard's page-change events and its Retry, Cancel and Finish buttons,
// starts each step's test (on entry of an auto-start page or by request), runs the step's
// countdown through its step sub-pages frame, moves the step's completion status, shows the
// matching result tab, keeps the steps in order, and closes, leaves, switches to or calls
// another wizard of a wizard set.
//
// A step (a standard interior page) carries exactly one TframeWizardStepSubPages. An exception
// raised by a step's completion handler is the step's failure: the status becomes twiFailure
// (twiTimeout when the countdown ran out) and its text shows in the step's error box; the
// framework's own configuration errors (a handler that leaves twiNone or twiTesting, a switch
// outside a set...) raise.
//
// GUI thread only: clicks, page changes, the countdown's ticks and the request-step results that
// end steps all arrive there. It never blocks, except in the step-order warning box.
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/regexpr_holder.h"
#include "plat/thread_checker.h"
#include "shellkit/wizard_extended.h"
#include "shellkit/wizard_interfaces.h"
#include "shellkit/wizard_step_sub_pages_frame.h"

class TComponent;
class TCustomForm;

// The five button pictures' names, in loading order: Back, Cancel, Finish, Next, Retry.
inline constexpr const char* WIZARD_BUTTON_ICONS_FOLDER = "Wizard Button Icons";

struct TWizardPageDetailsRecord {
  TJvWizardCustomPage* page = nullptr;
  TframeWizardStepSubPages* subPages = nullptr;
};
using TDynamicWizardPageDetailsRecordArray = std::vector<TWizardPageDetailsRecord>;

class TWizardAssistant : public TPostMessageUserData, public virtual IWizardAssistant {
 public:
  RTL_CLASS_NAME(TWizardAssistant, TPostMessageUserData)
  // A nil wizard raises "(TWizardAssistant.Create) The wizard object is unassigned."
  explicit TWizardAssistant(TJvWizardExtended* wizard);

  // IWizardAssistant
  bool isEmbedded() override { return bool(wizardSet()); }
  HWND getCCJExecutorHandle() override { return ccjExecutorHandle_; }
  void setCCJExecutorHandle(HWND handle) override;
  TCustomForm* getDestinationWizard() override { return destinationWizard_; }
  void setDestinationWizard(TCustomForm* form) override { destinationWizard_ = form; }
  void callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                  bool retryOnReturn) override;
  void switchToWizard(TCustomForm* form) override;
  void initialize(bool automaticMode) override;
  void startTest() override { startTestInternal(true); }
  void retryStep() override;
  void clearStatusFromActivePage() override;
  void restartWizard() override;
  void stepCompletedWithError(const IPtr<IErrorObject>& error, bool showDetails) override;
  void stepCompletedWithSuccess(TJvWizardCustomPage* destinationPage) override;
  void addCustomTab(TJvWizardCustomPage* page, const std::string& tabName,
                    TWizIntPageCompletionStatus kind) override;

  // Moves over pages more than one ahead: the active page and every page before the
  // destination get twiSuccess, then the destination becomes active.
  void jumpToStep(TJvWizardCustomPage* page);
  // Operation 0 expires the time-outs of the page's request-step components and state machines;
  // 1 lists those waiting for conditions, one line each.
  void applyOperationToRequestStepComponents(TJvWizardCustomPage* page, int operation,
                                             std::string& text);

  TJvWizardExtended* wizard() const { return wizard_; }
  TCustomForm* ownerForm() const { return ownerForm_; }
  // The step sub-pages frame of a page (nullptr: none).
  TframeWizardStepSubPages* subPagesOf(const TJvWizardCustomPage* page) const;
  bool automaticMode() const { return automaticMode_; }

 protected:
  ~TWizardAssistant() override;

 private:
  // The set that embeds the owner form now (its parent's owner), found at each use: the set
  // may go before the wizard.
  IPtr<IWizardSet> wizardSet() const;
  void doInitialize();
  void loadButtonGlyphs();
  void takeOverWizardEvents();
  void startTestInternal(bool manual);
  void callOnCompleted(TJvWizardCustomPage* page, bool timedOut,
                       TJvWizardCustomPage* destinationPage);
  void actOnStatus(TJvWizardInteriorPage* page, TJvWizardCustomPage* destinationPage);
  void updatePageButtons(TJvWizardCustomPage* page);
  void activePageChanging(TObject* Sender, TJvWizardCustomPage*& target);
  void pageChanged(TObject* Sender);
  void doCustomTabs(TJvWizardInteriorPage* page);
  void cancelClick(TObject* Sender);
  void finishClick(TObject* Sender);
  void leaveWizard(int modalResult);
  bool completionCheckCrossOverFunc(TObject* Sender);
  void onCompletedCrossOverProc(TObject* Sender, bool timedOut);
  TJvWizardInteriorPage* pageOfSender(TObject* Sender, const char* operation) const;
  // The active page as a standard interior page, or raises the designed messages.
  TJvWizardInteriorPage* checkedActiveStandardPage(const char* operation) const;
  // The details of a page (the active one when nil), or the designed messages.
  TframeWizardStepSubPages* checkedSubPages(TJvWizardCustomPage* page,
                                            const std::string& operation) const;

  TJvWizardExtended* wizard_;  // not owned: it holds this assistant
  TCustomForm* ownerForm_ = nullptr;
  TDynamicWizardPageDetailsRecordArray pageDetails_;
  TJvWizardChangingPageEvent savedActivePageChanging_;
  TNotifyEvent savedActivePageChanged_;
  TNotifyEvent savedRetryClick_;
  TNotifyEvent savedCancelClick_;
  TNotifyEvent savedFinishClick_;
  bool automaticMode_ = false;
  bool cancelling_ = false;
  int pageChangedNesting_ = 0;
  TCustomForm* destinationWizard_ = nullptr;
  HWND ccjExecutorHandle_ = 0;
  bool lastStartManual_ = false;
  IPtr<IRegExpr> customTabExpression_;
  plat::ThreadChecker ownerThread_;
  // The countdown callbacks hold this, not the assistant: a tick after the assistant went finds
  // it expired.
  std::shared_ptr<TWizardAssistant*> self_;
};

// True for an interior page that takes part in the step machinery.
bool isStandardInteriorPage(const TJvWizardCustomPage* page);

// Gives every TJvWizardExtended owned (at any depth) by root, the application when nil, that has
// no assistant yet one of its own. Each program's start-up calls it before the frame start-up
// messages go out.
void initializeAllWizards(TComponent* root = nullptr);

// The wizard of a form: the first TJvWizardExtended among its components (nullptr: none).
TJvWizardExtended* findWizardOfForm(TComponent* form);
