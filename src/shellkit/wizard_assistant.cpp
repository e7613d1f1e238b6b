/*
 * Runs a multi-page wizard: starts the test of the page being entered, waits for its result and
 * decides which page, tab or form comes next. initialize records each page's frame and puts the
 * assistant's handlers in front of the form's. From then on pageChanged leads to
 * startTestInternal, and a result, whether immediate, from the countdown or reported by the step,
 * ends in callOnCompleted and actOnStatus. The page's completion status drives this path, so it
 * has to be final before actOnStatus reads it. Cancel and finish both rewind the wizard and then
 * leave it.
 */
#include "shellkit/wizard_assistant.h"

#include <cctype>

#include "foundation/messaging/message_numbers.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "requests/request_step_component_base.h"
#include "requests/vsi_state_machine.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/help_documents.h"
#include "shellkit/help_frames.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

namespace {

// Matches one name(kind) entry, with the name in group 1 and the kind in group 2. Neither may hold
// white space, so in "A(x), B(y)" the search skips the comma and blank and finds B next; without
// the blank the second name would be ",B", which isLegalTabName refuses.
constexpr const char* kCustomTabPattern = "(?si)([^\\s]*?)\\(([^\\s]*?)\\)";

// Every control of the kind below parent, at any depth, in control order.
template <class T>
void collectControls(TWinControl* parent, std::vector<T*>& found) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    // A match is still searched for children, so nested matches are found too and come after the
    // control that holds them. The parent passed in is not tested itself.
    if (auto* hit = dynamic_cast<T*>(child)) found.push_back(hit);
    if (auto* win = dynamic_cast<TWinControl*>(child)) collectControls(win, found);
  }
}

// The first T along parents (owners for what is not a control or has no parent).
template <class T>
T* firstAlongParents(TComponent* component) {
  // The starting component counts as a candidate. The parent is preferred over the owner because a
  // control's owner is often the form, which would skip the pages and panels in between.
  while (component) {
    if (auto* hit = dynamic_cast<T*>(component)) return hit;
    auto* control = dynamic_cast<TControl*>(component);
    TComponent* next = control ? static_cast<TComponent*>(control->Parent()) : nullptr;
    component = next ? next : component->Owner();
  }
  return nullptr;
}

bool isLegalTabName(const std::string& name) {
  if (name.empty()) return false;
  // unsigned char matters: std::isalnum is undefined for the negative values a plain char can
  // hold.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

std::string pageNameOf(const TJvWizardCustomPage* page) { return page ? page->Name() : ""; }

}  // namespace

bool isStandardInteriorPage(const TJvWizardCustomPage* page) {
  // A null page gives a null cast and so false. Callers rely on this: once the answer is true they
  // use static_cast to TJvWizardInteriorPage without a further check.
  auto* interior = dynamic_cast<const TJvWizardInteriorPage*>(page);
  return interior && !interior->vsi_IsNonStandardInteriorPage;
}

namespace {

bool isAutoStartPage(const TJvWizardCustomPage* page) {
  return isStandardInteriorPage(page) &&
         static_cast<const TJvWizardInteriorPage*>(page)->vsi_AutoStart;
}

// Not an interior page, or one that succeeded.
bool isPageComplete(const TJvWizardCustomPage* page) {
  // This looks at the page's type only, so an interior page marked as non-standard also needs
  // twiSuccess to count as complete. A null page counts as complete.
  auto* interior = dynamic_cast<const TJvWizardInteriorPage*>(page);
  return !interior || interior->CompletionStatus() == twiSuccess;
}

}  // namespace

// ---- construction and start-up ----

TWizardAssistant::TWizardAssistant(TJvWizardExtended* wizard)
    : TPostMessageUserData("TWizardAssistant"),
      wizard_(wizard),
      self_(std::make_shared<TWizardAssistant*>(this)) {
  if (!wizard) throw Exception("(TWizardAssistant.Create) The wizard object is unassigned.");
  customTabExpression_ = new TRegExprHolder(kCustomTabPattern);
}

TWizardAssistant::~TWizardAssistant() = default;

void TWizardAssistant::setCCJExecutorHandle(HWND handle) {
  // Zero is refused because a zero ccjExecutorHandle_ is how onCompletedCrossOverProc knows that
  // there is no window to notify.
  if (handle == 0)
    throw Exception("(TWizardAssistant.setCCJExecutorHandle) CCJ Executor handle is invalid.");
  ccjExecutorHandle_ = handle;
}

void TWizardAssistant::initialize(bool automaticMode) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  doInitialize();
  // Set after doInitialize, whose own pageChanged call would otherwise see automatic mode and
  // could end the form with mrOk on the starting page.
  automaticMode_ = automaticMode;
  if (!automaticMode) return;
  // The first auto-start page is entered; if there is none, the active page stays as it is.
  for (int i = 0; i < wizard_->PageCount(); ++i)
    if (isAutoStartPage(wizard_->Pages(i))) {
      wizard_->SetActivePage(wizard_->Pages(i));
      return;
    }
}

void TWizardAssistant::loadButtonGlyphs() {
  struct Glyph {
    TJvWizardButtonControl* button;
    const char* name;
  };
  const Glyph glyphs[] = {{wizard_->ButtonBack(), "back"},
                          {wizard_->ButtonCancel(), "cancel"},
                          {wizard_->ButtonFinish(), "finish"},
                          {wizard_->ButtonNext(), "next"},
                          {wizard_->ButtonRetry(), "retry"}};
  const std::string folder = getSettingsFolder() + WIZARD_BUTTON_ICONS_FOLDER + "/";
  for (const Glyph& g : glyphs) {
    const std::string path = folder + g.name + ".bmp";
    // The images are loaded before doInitialize touches the page records or the events, so a
    // missing file raises with those still unchanged.
    if (!FileExists(path))
      throw Exception(
          "(TWizardAssistant.doInitialize::loadOneButt) Wizard button image file does not exist: " +
          path);
    g.button->Glyph()->LoadFromFile(path);
  }
}

IPtr<IWizardSet> TWizardAssistant::wizardSet() const {
  IPtr<IWizardSet> set;
  // Looked up afresh on each call from the owner of the form's parent. The result is null before
  // ownerForm_ is found, for a form without a parent, and when that owner is not a wizard set;
  // callers take null to mean that the wizard stands alone.
  if (!ownerForm_) return set;
  if (TWinControl* parent = ownerForm_->Parent())
    if (TComponent* setOwner = parent->Owner()) Supports<IWizardSet>(setOwner, set);
  return set;
}

void TWizardAssistant::doInitialize() {
  loadButtonGlyphs();
  automaticMode_ = false;
  cancelling_ = false;
  // The records are rebuilt from the start, so a second initialization does not leave two entries
  // for one page.
  pageDetails_.clear();
  std::weak_ptr<TWizardAssistant*> weak = self_;
  for (int i = 0; i < wizard_->PageCount(); ++i) {
    TJvWizardCustomPage* page = wizard_->Pages(i);
    std::vector<TframeWizardStepSubPages*> frames;
    collectControls(page, frames);
    // A page may hold one such frame at most, since the record has room for one. A page with none
    // is recorded with null, which checkedSubPages later accepts only for non-standard pages.
    if (frames.size() > 1)
      throw Exception("(TWizardAssistant.doInitialize) Too many test/success/failure frames found.");
    TWizardPageDetailsRecord details{page, frames.empty() ? nullptr : frames.front()};
    if (details.subPages) {
      TTimerExtended* timer = details.subPages->countdownTimer();
      // The timer knows nothing of pages: it passes itself as Sender, and the assistant climbs
      // from there to the page it belongs to.
      timer->CountdownCompletionCheck = [weak](TObject* Sender) {
        auto alive = weak.lock();
        return alive && (*alive)->completionCheckCrossOverFunc(Sender);
      };
      timer->OnTimerCompleted = [weak](TObject* Sender, bool timedOut) {
        if (auto alive = weak.lock()) (*alive)->onCompletedCrossOverProc(Sender, timedOut);
      };
      if (auto* interior = dynamic_cast<TJvWizardInteriorPage*>(page))
        details.subPages->setCountdownTimeoutSeconds(interior->vsi_TimeoutSeconds);
    }
    pageDetails_.push_back(details);
  }
  takeOverWizardEvents();

  // The search climbs from the wizard through its parents, so the nearest form wins when one form
  // is embedded in another.
  ownerForm_ = firstAlongParents<TCustomForm>(wizard_);
  if (!ownerForm_)
    throw Exception("(TWizardAssistant.doInitialize) Unable to find the Wizard's owner form.");
  if (wizardSet()) {
    // Inside a set a button must not close the form through its own modal result; leaving goes
    // through leaveWizard and the set instead.
    for (int k = 0; k < WizardButtonKindCount; ++k)
      wizard_->Buttons(TJvWizardButtonKind(k))->SetModalResult(mrNone);
    postResizeMessage(ownerForm_);
  }
  // The page shown before the assistant came gets the step's buttons too.
  updatePageButtons(wizard_->ActivePage());
  // Called by hand because the page was already active when the handlers were installed, so no
  // event comes for it. On an auto-start page this also starts the test.
  pageChanged(wizard_);
  if (wizard_->vsi_OnShow) wizard_->vsi_OnShow(ownerForm_);
}

void TWizardAssistant::takeOverWizardEvents() {
  std::weak_ptr<TWizardAssistant*> weak = self_;
  // Taken once: a second initialization keeps the form's own handlers, not the assistant's.
  if (!savedActivePageChanging_) savedActivePageChanging_ = wizard_->OnActivePageChanging;
  if (!savedActivePageChanged_) savedActivePageChanged_ = wizard_->OnActivePageChanged;
  if (!savedRetryClick_) savedRetryClick_ = wizard_->OnRetryButtonClick;
  if (!savedCancelClick_) savedCancelClick_ = wizard_->OnCancelButtonClick;
  if (!savedFinishClick_) savedFinishClick_ = wizard_->OnFinishButtonClick;
  // Each handler locks its weak reference first, so an event that arrives after the assistant is
  // gone does nothing.
  wizard_->OnActivePageChanging = [weak](TObject* Sender, TJvWizardCustomPage*& target) {
    if (auto alive = weak.lock()) (*alive)->activePageChanging(Sender, target);
  };
  wizard_->OnActivePageChanged = [weak](TObject* Sender) {
    if (auto alive = weak.lock()) (*alive)->pageChanged(Sender);
  };
  wizard_->OnRetryButtonClick = [weak](TObject*) {
    if (auto alive = weak.lock()) (*alive)->retryStep();
  };
  wizard_->OnCancelButtonClick = [weak](TObject* Sender) {
    if (auto alive = weak.lock()) (*alive)->cancelClick(Sender);
  };
  wizard_->OnFinishButtonClick = [weak](TObject* Sender) {
    if (auto alive = weak.lock()) (*alive)->finishClick(Sender);
  };
}

// ---- details ----

TframeWizardStepSubPages* TWizardAssistant::subPagesOf(const TJvWizardCustomPage* page) const {
  // Null has two meanings here: the page has no record, or it has one without a frame.
  for (const TWizardPageDetailsRecord& d : pageDetails_)
    if (d.page == page) return d.subPages;
  return nullptr;
}

TframeWizardStepSubPages* TWizardAssistant::checkedSubPages(TJvWizardCustomPage* page,
                                                            const std::string& operation) const {
  // A null page stands for the active page, which must then be an interior page. For a standard
  // page the result is never null, so callers that have made that check use it directly; a
  // non-standard page may still give null.
  if (!page) {
    page = wizard_->ActivePage();
    if (!dynamic_cast<TJvWizardInteriorPage*>(page))
      throw Exception("(" + operation +
                      ") The active page is not a wizard interior page.\r\n    Page Name: " +
                      pageNameOf(page));
  }
  TframeWizardStepSubPages* frame = subPagesOf(page);
  if (!frame && isStandardInteriorPage(page))
    throw Exception("(" + operation +
                    ") The wizard interior page did not have a details record.  Should the page "
                    "have been marked as non-standard?\r\n    Page Name: " +
                    page->Name());
  return frame;
}

TJvWizardInteriorPage* TWizardAssistant::checkedActiveStandardPage(const char* operation) const {
  TJvWizardCustomPage* active = wizard_->ActivePage();
  const std::string prefix = std::string("(TWizardAssistant.") + operation + ") ";
  if (!active) throw Exception(prefix + "The active page is unassigned.");
  if (!isStandardInteriorPage(active))
    throw Exception(prefix + "Current page is not a standard interior page.");
  // The cast is covered by the isStandardInteriorPage check above, which also rules out null.
  return static_cast<TJvWizardInteriorPage*>(active);
}

// ---- tests ----

void TWizardAssistant::startTestInternal(bool manual) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Remembered before any early return, so that retryStep starts the step in the same way as the
  // last attempt.
  lastStartManual_ = manual;
  TJvWizardCustomPage* active = wizard_->ActivePage();
  if (!isStandardInteriorPage(active)) return;
  auto* page = static_cast<TJvWizardInteriorPage*>(active);
  if (!page->vsi_AutoStart && !manual) return;
  // A step that has already succeeded is not run again when the user comes back to it; its status
  // must be cleared first, as retryStep does.
  if (page->CompletionStatus() == twiSuccess) return;
  TframeWizardStepSubPages* frame = checkedSubPages(page, "TWizardAssistant.startTest");
  frame->showTestTab();
  // The countdown starts before the test because startTest may finish the step at once.
  // callOnCompleted then stops the countdown; started afterwards, it would run on for a finished
  // step.
  if (page->vsi_TimeoutSeconds > 0) frame->startCountdown(0);
  page->startTest();
  // With a timeout the result comes later, through the countdown callbacks or a stepCompleted
  // call. Without one it is decided right here.
  if (page->vsi_TimeoutSeconds > 0) return;
  // A test that ended its step itself (stepCompletedWithSuccess or ...WithError) is done.
  if (page->CompletionStatus() != twiTesting) return;
  // The check is asked once. A page with neither a timeout nor a completion check therefore fails
  // unless startTest ended the step itself.
  const bool passed = page->vsi_CompletionCheck && page->vsi_CompletionCheck(page);
  page->SetCompletionStatus(passed ? twiSuccess : twiFailure);
  callOnCompleted(page, false, nullptr);
}

void TWizardAssistant::retryStep() {
  // The form's own handler runs first and may change the active page; the page to retry is read
  // after it.
  if (savedRetryClick_) savedRetryClick_(wizard_->ButtonRetry());
  auto* page = dynamic_cast<TJvWizardInteriorPage*>(wizard_->ActivePage());
  if (!page) return;
  // Without this reset startTestInternal would return at once for a step that had succeeded.
  page->SetCompletionStatus(twiNone);
  startTestInternal(lastStartManual_);
}

void TWizardAssistant::clearStatusFromActivePage() {
  // Pages before the active one keep their status: with five pages and index 2 active, pages 2, 3
  // and 4 are cleared.
  const int from = wizard_->ActivePageIndex();
  if (from < 0) return;
  for (int i = from; i < wizard_->PageCount(); ++i)
    if (auto* page = dynamic_cast<TJvWizardInteriorPage*>(wizard_->Pages(i)))
      page->SetCompletionStatus(twiNone);
}

void TWizardAssistant::restartWizard() {
  wizard_->SetActivePageIndex(0);
  for (int i = 0; i < wizard_->PageCount(); ++i)
    if (auto* page = dynamic_cast<TJvWizardInteriorPage*>(wizard_->Pages(i)))
      page->SetCompletionStatus(twiNone);
  // Cleared last, so after a cancel the move to the first page above is still ignored by
  // pageChanged.
  cancelling_ = false;
}

void TWizardAssistant::jumpToStep(TJvWizardCustomPage* page) {
  TJvWizardCustomPage* active = wizard_->ActivePage();
  if (!active)
    throw Exception("(TWizardAssistant.jumpToStep) The wizard does not have an active page.");
  if (!page)
    throw Exception("(TWizardAssistant.jumpToStep) The destination wizard page is unassigned.");
  const int target = wizard_->IndexOfPage(page);
  const int from = wizard_->IndexOfPage(active);
  // Only forward jumps are allowed, and a jump to the active page itself is refused as well.
  if (target <= from)
    throw Exception("(TWizardAssistant.jumpToStep) The destination wizard page(" + page->Name() +
                    ") is not forward of the currently active wizard page: " + active->Name() +
                    ".");
  if (target >= wizard_->PageCount())
    throw Exception(
        "(TWizardAssistant.jumpToStep) The destination wizard page's page index exceeds the "
        "bounds of the wizard.");
  // The active page and those skipped are marked as successful, because activePageChanging refuses
  // a target whose predecessor is incomplete. A jump from page 1 to page 4 marks 1, 2 and 3 but
  // not 4.
  for (int i = from; i < target; ++i)
    if (auto* interior = dynamic_cast<TJvWizardInteriorPage*>(wizard_->Pages(i)))
      interior->SetCompletionStatus(twiSuccess);
  wizard_->SetActivePage(page);
}

void TWizardAssistant::stepCompletedWithSuccess(TJvWizardCustomPage* destinationPage) {
  TJvWizardInteriorPage* page = checkedActiveStandardPage("stepCompletedWithSuccess");
  // The status is set before callOnCompleted, which acts on it and raises if it is still twiNone
  // or twiTesting.
  page->SetCompletionStatus(twiSuccess);
  callOnCompleted(page, false, destinationPage);
}

void TWizardAssistant::stepCompletedWithError(const IPtr<IErrorObject>& error, bool showDetails) {
  TJvWizardInteriorPage* page = checkedActiveStandardPage("stepCompletedWithError");
  TWizIntPageCompletionStatus status = twiFailure;
  // On a timeout the conditions the page's components still wait for are added to the error. This
  // comes before showErrorDetails so that the details include them. A null error is accepted and
  // counts as a plain failure.
  if (error && error->isTimeOut()) {
    std::string waiting;
    applyOperationToRequestStepComponents(page, 1, waiting);
    // Trimmed for the test because components that wait for nothing still add line breaks to the
    // text.
    if (!Trim(waiting).empty()) error->appendToErrorMessage(waiting, true);
    status = twiTimeout;
  }
  if (error && showDetails)
    checkedSubPages(page, "TWizardAssistant.stepCompletedWithError")->showErrorDetails(error);
  page->SetCompletionStatus(status);
  callOnCompleted(page, false, nullptr);
}

void TWizardAssistant::applyOperationToRequestStepComponents(TJvWizardCustomPage* page,
                                                             int operation, std::string& text) {
  // Operation 0 expires the timeouts of the page's request components; operation 1 collects what
  // they wait for. The text is emptied first, so a non-standard page gives an empty text rather
  // than the caller's old one.
  text.clear();
  if (operation != 0 && operation != 1)
    throw Exception("(TWizardAssistant.applyOperationToRequestStepComponents) Unknown operation.");
  if (!isStandardInteriorPage(page)) return;
  std::vector<TControl*> all;
  collectControls(page, all);
  bool first = true;
  for (TControl* control : all) {
    auto* step = dynamic_cast<TRequestStepComponentWithEventHandlers*>(control);
    auto* machine = dynamic_cast<TVSI_StateMachine*>(control);
    if (!step && !machine) continue;
    if (operation == 0) {
      if (step) step->expireTimeOut();
      if (machine) machine->expireTimeOut();
      continue;
    }
    // The line stays empty for a component that is not waiting, yet it is still added: with three
    // components and only the second waiting, the text is a line break, the second's line and
    // another line break.
    std::string line;
    IPtr<IWaitingForConditionMsgsMgr> waiting;
    if (step && step->isWaitingForConditions()) step->getWaitingForConditionMsgsMgr(waiting);
    if (machine && machine->isWaitingForConditions()) waiting = machine->getWaitingForConditionMsgsMgr();
    if (waiting) {
      std::string status;
      waiting->getStatusText(status);
      line = control->Name() + "(" + status + ")";
    }
    if (!first) text += "\r\n";
    text += line;
    first = false;
  }
}

// ---- countdown callbacks ----

TJvWizardInteriorPage* TWizardAssistant::pageOfSender(TObject* Sender,
                                                      const char* operation) const {
  if (!Sender)
    throw Exception(std::string("(TWizardAssistant.") + operation + ") The sender is unassigned.");
  // The search begins at the sender itself and ends at the nearest interior page. Failure raises,
  // so callers never receive null.
  if (auto* page = firstAlongParents<TJvWizardInteriorPage>(dynamic_cast<TComponent*>(Sender)))
    return page;
  throw Exception(std::string("(TWizardAssistant.") + operation +
                  ") Could not find a Wizard interior page in the ancestor chain.");
}

bool TWizardAssistant::completionCheckCrossOverFunc(TObject* Sender) {
  if (!Sender)
    throw Exception("(TWizardAssistant.completionCheckCrossOverProc) The sender is unassigned.");
  TJvWizardInteriorPage* page = pageOfSender(Sender, "completionCheckCrossOverFunc");
  // A page without a completion check answers false, so for such a page the check never reports
  // success to the timer.
  return page->vsi_CompletionCheck && page->vsi_CompletionCheck(page);
}

void TWizardAssistant::onCompletedCrossOverProc(TObject* Sender, bool timedOut) {
  TJvWizardInteriorPage* page = pageOfSender(Sender, "onCompletedCrossOverProc");
  // Only a step still under test is turned into a timeout; a status that was already decided
  // stays. When the countdown ends without timing out, twiTesting is left as it is, and the page's
  // vsi_OnCompleted must set the final status or actOnStatus raises.
  if (page->CompletionStatus() == twiTesting && timedOut) {
    std::string unused;
    applyOperationToRequestStepComponents(page, 0, unused);
    // Posted, not sent, so the step does not wait for the other window to handle the message.
    if (ccjExecutorHandle_) PostMessage(ccjExecutorHandle_, WM_WIZARD_STEP_TIMED_OUT, 0, 0);
    page->SetCompletionStatus(twiTimeout);
  }
  callOnCompleted(page, timedOut, nullptr);
}

// ---- completion ----

void TWizardAssistant::callOnCompleted(TJvWizardCustomPage* page, bool timedOut,
                                       TJvWizardCustomPage* destinationPage) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!page) throw Exception("(TWizardAssistant.callOnCompleted) The owner page is unassigned.");
  if (isStandardInteriorPage(page)) {
    auto* interior = static_cast<TJvWizardInteriorPage*>(page);
    TframeWizardStepSubPages* frame = checkedSubPages(page, "TWizardAssistant.callOnCompleted");
    // Stopped before the step's handler runs, since the result is already in.
    frame->stopCountdown();
    // The handler may still change the status, and actOnStatus below reads whatever it leaves
    // behind.
    if (interior->vsi_OnCompleted) {
      try {
        interior->vsi_OnCompleted(interior, timedOut);
      } catch (const Exception& e) {
        // The step's own failure: shown on the step, not raised into the program.
        interior->SetCompletionStatus(timedOut ? twiTimeout : twiFailure);
        frame->showErrorText(e.Message);
      }
    }
    // Outside the try block on purpose to be kept in mind: a status that was never made final
    // raises to the caller instead of being shown on the step.
    actOnStatus(interior, destinationPage);
  }
  // A non-standard page arrives here without any status handling and simply moves on to its
  // destination, if one was given.
  if (!destinationPage || destinationPage == wizard_->ActivePage()) return;
  auto* interior = dynamic_cast<TJvWizardInteriorPage*>(page);
  if (interior && (interior->CompletionStatus() == twiSwitchToWizard ||
                   interior->CompletionStatus() == twiCallWizard))
    throw Exception(
        "(TWizardAssistant.callOnCompleted) A destination page was specified during a Wizard "
        "change.");
  // With page 2 active, a destination of 5 goes through jumpToStep, which marks the pages in
  // between as done; page 3 or any earlier page is activated directly, as jumpToStep refuses
  // backward moves.
  if (wizard_->IndexOfPage(destinationPage) > wizard_->ActivePageIndex() + 1)
    jumpToStep(destinationPage);
  else
    wizard_->SetActivePage(destinationPage);
}

void TWizardAssistant::actOnStatus(TJvWizardInteriorPage* page,
                                   TJvWizardCustomPage* destinationPage) {
  // Not null here: callOnCompleted has already fetched the same frame through checkedSubPages.
  TframeWizardStepSubPages* frame = subPagesOf(page);
  const std::string neverSet = "(TWizardAssistant.callOnCompleted) ";
  switch (page->CompletionStatus()) {
    case twiNone:
      throw Exception(neverSet + "The completion status was never set" +
                      " for the wizard interior page named: " + page->Name());
    case twiTesting:
      throw Exception(neverSet +
                      "The completion status is still showing \"testing\" despite the "
                      "\"on-completed\" handler being called" +
                      " for the wizard interior page named: " + page->Name());
    case twiSuccess:
      frame->showSuccessTab();
      // Refreshed after the status became twiSuccess, which is what allows Next to be enabled.
      updatePageButtons(page);
      // With a destination given, callOnCompleted makes the move itself; advancing here as well
      // would change the page twice.
      if (!destinationPage &&
          (wizard_->vsi_AutoSwitchPageOnSuccess || page->vsi_JumpToNextPageOnSuccess))
        wizard_->goToNextPage();
      return;
    case twiFailure: frame->showFailureTab(); return;
    case twiTimeout: frame->showTimeoutTab(); return;
    case twiUserCancelled: frame->showUserCancelledTab(); return;
    case twiRetrying: frame->showReminderToRetryTab(); return;
    case twiIgnoreAndExit:
      if (ownerForm_) ownerForm_->SetModalResult(mrIgnore);
      return;
    case twiSwitchToWizard: {
      IPtr<IWizardSet> set = wizardSet();
      if (!set)
        throw Exception(
            "(TWizardAssistant.callOnCompleted) Request to switch to a different wizard but we "
            "are not part of a wizard set. FIntfWizardSet is unassigned");
      // destinationWizard_ must have been filled in before the step ended with this status,
      // because the status alone does not say where to go.
      if (!destinationWizard_)
        throw Exception(
            "(TWizardAssistant.callOnCompleted) Request to switch to a different wizard was made "
            "but no wizard was specified.");
      set->switchToWizard(destinationWizard_);
      return;
    }
    case twiCallWizard: {
      IPtr<IWizardSet> set = wizardSet();
      if (!set)
        throw Exception(
            "(TWizardAssistant.callOnCompleted) Request to call into a different wizard but we "
            "are not part of a wizard set. FIntfWizardSet is unassigned");
      if (!destinationWizard_)
        throw Exception(
            "(TWizardAssistant.callOnCompleted) Request to call into a different wizard was made "
            "but no wizard was specified.");
      IPtr<IWizardDetails> details;
      // The last argument asks for a retry on return when the active page is an auto-start page.
      set->callWizard(ownerForm_, destinationWizard_, details,
                             isAutoStartPage(wizard_->ActivePage()));
      return;
    }
    default:
      throw Exception("(TWizardAssistant.callOnCompleted) Unknown completion status encountered.");
  }
}

void TWizardAssistant::updatePageButtons(TJvWizardCustomPage* page) {
  if (!page) return;
  using enum TJvWizardButtonKind;
  const bool notLast = !wizard_->isLastEnabledPage(page);
  const bool standard = isStandardInteriorPage(page);
  // A standard page offers Next only after success and only if it is not the last enabled page;
  // other pages look at their position alone.
  const bool nextEnabled = standard ? (isPageComplete(page) && notLast) : notLast;
  // The page's current button sets are read and only Next and Retry are altered, so the form's
  // choices for the other buttons survive.
  TJvWizardButtonSet enabled = page->EnabledButtons();
  enabled = nextEnabled ? enabled + bkNext : enabled - bkNext;
  TJvWizardButtonSet visible = page->VisibleButtons();
  visible = standard ? visible + bkRetry : visible - bkRetry;
  page->SetEnabledButtons(enabled);
  page->SetVisibleButtons(visible);
}

// ---- page changes ----

void TWizardAssistant::activePageChanging(TObject* Sender, TJvWizardCustomPage*& target) {
  if (Sender != wizard_)
    throw Exception(
        "(TWizardAssistant.activePageChanging) \"Page Changing\" event came from the wrong "
        "wizard.");
  // The form's handler may redirect or refuse the move by changing target, so everything below
  // works on the target it leaves.
  if (savedActivePageChanging_) savedActivePageChanging_(Sender, target);
  TJvWizardCustomPage* active = wizard_->ActivePage();
  // Having no active page counts as forward. Validation applies only to forward moves, so going
  // back is never held up by vsi_OnValidate.
  const bool forward = !active || (target && wizard_->ActivePageIndex() < wizard_->IndexOfPage(target));
  if (target != active && forward && active && active->vsi_OnValidate) {
    // A passed validation marks the page as successful, which lets the completeness check below
    // accept the move. A failed one sets target back to the active page, which is how a move is
    // refused.
    if (active->vsi_OnValidate(active, target)) {
      if (auto* interior = dynamic_cast<TJvWizardInteriorPage*>(active))
        interior->SetCompletionStatus(twiSuccess);
    } else {
      target = active;
      return;
    }
  }
  if (target == active || !target) return;
  if ((isStandardInteriorPage(target) || wizard_->vsi_AlwaysRequireSuccessBeforePageChange) &&
      !wizard_->isFirstEnabledPage(target)) {
    // Only the page found just before the target is tested, not the whole chain. That is why
    // jumpToStep marks the pages it skips.
    TJvWizardCustomPage* before = wizard_->findPageFrom(wizard_->IndexOfPage(target), -1, true);
    if (before && !isPageComplete(before)) {
      target = active;
      MessageDlg(
          "All steps must be completed successfully in order before moving on to the next step.",
          mtWarning, mbOK, 0);
      return;
    }
  }
  updatePageButtons(target);
  // An unfinished step is shown from its test tab again, while a successful one keeps the tab it
  // had.
  if (isStandardInteriorPage(target) &&
      static_cast<TJvWizardInteriorPage*>(target)->CompletionStatus() != twiSuccess)
    if (TframeWizardStepSubPages* frame = subPagesOf(target)) frame->showTestTab();
}

void TWizardAssistant::pageChanged(TObject* Sender) {
  // During a cancel the wizard is rewound to its first page, and that must not start the first
  // page's test.
  if (cancelling_) return;
  if (pageChangedNesting_ > 0) {
    OutputDebugString("PageChanged nested call occurred, ignoring.");
    return;
  }
  if (!wizard_) throw Exception("(TWizardAssistant.pageChanged) The Wizard is unassigned.");
  ++pageChangedNesting_;
  // The destructor lowers the count on every way out, exceptions included; a count left at 1 would
  // make all later page changes be ignored.
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{pageChangedNesting_};

  if (savedActivePageChanged_) savedActivePageChanged_(Sender);
  // Read after the form's handler. If that handler changed the page, the nested call was ignored
  // and this outer call goes on with the final page.
  TJvWizardCustomPage* active = wizard_->ActivePage();
  const bool autoStart = isAutoStartPage(active);
  if (autoStart) {
    auto* page = static_cast<TJvWizardInteriorPage*>(active);
    TframeWizardStepSubPages* frame = checkedSubPages(page, "TWizardAssistant.pageChanged");
    frame->hideErrorBox();
    doCustomTabs(page);
  }
  if (active) {
    std::vector<TframeHelpInstructions*> helps;
    collectControls(active, helps);
    for (TframeHelpInstructions* help : helps)
      reloadHelpDocument(help->memoInstructions, DEFAULT_HELP_FOLDER, {});
  }
  if (automaticMode_) {
    // An automatic run ends with mrOk at a page that does not start by itself, has already
    // succeeded or is the last enabled one. The test of that last page is not started.
    if (!autoStart || static_cast<TJvWizardInteriorPage*>(active)->CompletionStatus() == twiSuccess ||
        wizard_->isLastEnabledPage(active)) {
      if (ownerForm_) ownerForm_->SetModalResult(mrOk);
      return;
    }
  }
  if (!autoStart) return;
  auto* page = static_cast<TJvWizardInteriorPage*>(active);
  // Set again on each entry, so a timeout changed since initialization takes effect. The frame
  // cannot be null, because checkedSubPages raised above if it was missing.
  subPagesOf(page)->setCountdownTimeoutSeconds(page->vsi_TimeoutSeconds);
  startTestInternal(false);
}

void TWizardAssistant::doCustomTabs(TJvWizardInteriorPage* page) {
  const std::string text = Trim(page->vsi_CustomTabNames);
  if (text.empty()) return;
  const char* prefix = "(TWizardAssistant.pageChanged::doCustomTabs::extractOneTabNameAndType) ";
  // exec finds the first entry and execNext goes on from there, so the shared expression must not
  // be used for another text inside the loop.
  bool found = customTabExpression_->exec(text);
  if (!found)
    throw Exception(
        "(TWizardAssistant.pageChanged::doCustomTabs) The custom tab names property would not "
        "parse: " +
        text);
  while (found) {
    std::string match;
    customTabExpression_->getMatch(0, match);
    if (customTabExpression_->getSubExprCount() != 2)
      throw Exception(std::string(prefix) + "Invalid sub-expression count for match: " + match);
    std::string name, kind;
    customTabExpression_->getMatch(1, name);
    customTabExpression_->getMatch(2, kind);
    name = Trim(name);
    // The pattern allows an empty name, as in "(kind)", and this check catches it. Tabs are added
    // one at a time, so those before a bad entry have already been added when this raises.
    if (!isLegalTabName(name)) throw Exception(std::string(prefix) + "Illegal custom tab name: " + name);
    addCustomTab(page, name, stringToWizIntPageCompletionStatus(Trim(kind)));
    found = customTabExpression_->execNext();
  }
}

void TWizardAssistant::addCustomTab(TJvWizardCustomPage* page, const std::string& tabName,
                                    TWizIntPageCompletionStatus kind) {
  if (!page) throw Exception("(TWizardAssistant.addCustomTab) The specified page is unassigned.");
  if (!isStandardInteriorPage(page))
    throw Exception(
        "(TWizardAssistant.addCustomTab) The specified page is not a standard interior page.  "
        "PageName: " +
        page->Name() + ", Class Name: " + page->ClassName());
  checkedSubPages(page, "TWizardAssistant.addCustomTab")->addCustomTab(tabName, kind);
}

// ---- leaving ----

void TWizardAssistant::cancelClick(TObject* Sender) {
  // Raised before anything else so that pageChanged ignores the page changes that follow;
  // restartWizard lowers it again.
  cancelling_ = true;
  if (savedCancelClick_) savedCancelClick_(Sender);
  TJvWizardCustomPage* active = wizard_->ActivePage();
  if (isStandardInteriorPage(active)) {
    auto* page = static_cast<TJvWizardInteriorPage*>(active);
    if (TframeWizardStepSubPages* frame = subPagesOf(page)) {
      frame->stopCountdown();
      frame->showUserCancelledTab();
    }
    // Only a running test becomes twiUserCancelled. restartWizard then clears it along with the
    // other statuses.
    if (page->CompletionStatus() == twiTesting) page->SetCompletionStatus(twiUserCancelled);
  }
  restartWizard();
  leaveWizard(mrCancel);
}

void TWizardAssistant::finishClick(TObject* Sender) {
  if (savedFinishClick_) savedFinishClick_(Sender);
  // Completion is recorded under the form's name before the rewind and the exit.
  if (ownerForm_) setWizardCompletedSuccessfully(ownerForm_->Name());
  restartWizard();
  leaveWizard(mrOk);
}

void TWizardAssistant::leaveWizard(int modalResult) {
  if (IPtr<IWizardSet> set = wizardSet()) {
    // Inside a set the set decides what follows, and only this branch uses modalResult.
    set->wizardRequestsExit(modalResult, ownerForm_);
    return;
  }
  // A form shown modally gets no close message from here. Otherwise the message is posted, so the
  // current click handler finishes before the form closes.
  if (!ownerForm_ || ownerForm_->IsShowingModal()) return;
  PostMessage(ownerForm_->Handle(), WM_CLOSE, 0, 0);
}

// ---- wizard sets ----

void TWizardAssistant::callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                                  bool retryOnReturn) {
  // Unlike the twiCallWizard status, this takes its destination from the caller and leaves
  // destinationWizard_ alone.
  IPtr<IWizardSet> set = wizardSet();
  if (!set)
    throw Exception(
        "(TWizardAssistant.callWizard) This call is currently not available from non-embedded "
        "Wizards.");
  IPtr<IWizardDetails> details;
  set->callWizard(callingForm, destinationForm, details, retryOnReturn);
}

void TWizardAssistant::switchToWizard(TCustomForm* form) {
  IPtr<IWizardSet> set = wizardSet();
  if (!set)
    throw Exception(
        "(TWizardAssistant.switchToWizard) This call is currently not available from "
        "non-embedded Wizards.");
  set->switchToWizard(form);
}

// ---- program-wide ----

namespace {
void attachAssistants(TComponent* component) {
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    if (auto* wizard = dynamic_cast<TJvWizardExtended*>(child))
      if (!wizard->wizardAssistant())
        wizard->setWizardAssistant(IPtr<IWizardAssistant>(new TWizardAssistant(wizard)));
    // The walk follows ownership, not parents, and goes on below a wizard as well.
    attachAssistants(child);
  }
}
}  // namespace

void initializeAllWizards(TComponent* root) { attachAssistants(root ? root : Application); }

TJvWizardExtended* findWizardOfForm(TComponent* form) {
  if (!form) return nullptr;
  // Depth-first in component order: a wizard nested under the first child is returned before one
  // that is the second child. The component passed in is not tested itself.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* child = form->Components(i);
    if (auto* wizard = dynamic_cast<TJvWizardExtended*>(child)) return wizard;
    if (TJvWizardExtended* inner = findWizardOfForm(child)) return inner;
  }
  return nullptr;
}
