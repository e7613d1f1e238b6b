// The "Wizards" window with three probe wizards embedded in its tabs: showing, switching,
// calling and returning (Finish retries the caller's auto-start step, Cancel keeps its status),
// nested calls, the set member notifications, the modal result and the refused ShowModal.
#include "skype/wizard_set_form.h"

#include "skype/first_run_wizard_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/wizard_details.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "shellkit/wizard_extended.h"
#include "shellkit/wizard_step_sub_pages_frame.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "vcl/application.h"

namespace {

using enum TJvWizardButtonKind;
using Log = std::vector<std::string>;

// A wizard form with one auto-start step and a closing page; the step's completion handler
// gives the order the test sets (success, or a call or switch to another wizard).
class TfrmProbeWizard : public TShellForm, public virtual IWizardSetMember {
 public:
  // Everything built here has the form as its owner, so deleting the form frees the wizard, its
  // pages and the sub-page frame. The name matters beyond display: it prefixes the log lines the
  // tests count and is the key they pass to isWizardCompleted.
  TfrmProbeWizard(TComponent* owner, const std::string& name, Log& log, bool member)
      : TShellForm(owner), log_(log), member_(member) {
    SetName(name);
    wiz = new TJvWizardExtended(this);
    wiz->SetName("wiz");
    wiz->SetParent(this);
    welcome = new TJvWizardWelcomePage(this);
    welcome->SetName("wizPageWelcome");
    welcome->SetWizard(wiz);
    step = new TJvWizardInteriorPage(this);
    step->SetName("wizPageStep");
    step->SetWizard(wiz);
    step->vsi_AutoStart = true;
    auto* sub = new TframeWizardStepSubPages(this);
    sub->SetName("subStep");
    sub->SetParent(step);
    done = new TJvWizardWelcomePage(this);
    done->SetName("wizPageDone");
    done->SetWizard(wiz);
    done->SetVisibleButtons({bkBack, bkFinish, bkCancel});
    // One log line per run of the step's test. Counting "frmA test" is how the tests tell a return
    // that retried the step from one that did not.
    step->vsi_DoTest = [this](TObject*) { log_.push_back(Name() + " test"); };
    step->vsi_CompletionCheck = [](TObject*) { return true; };
    // With no order pending the handler leaves the status alone, so the step ends as twiSuccess.
    // With one pending it overrides the status and names the destination form, which turns the
    // same completion into a call or a switch.
    step->vsi_OnCompleted = [this](TObject*, bool) {
      if (!order) return;
      step->SetCompletionStatus(order);
      wiz->setDestinationWizard(destination);
      // An order works once. After a called wizard finishes, the caller's step is tested again; if
      // the order were still set, that retry would call the other wizard again instead of
      // succeeding.
      order = twiNone;
    };
  }
  RTL_CLASS_NAME(TfrmProbeWizard, TShellForm)

  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // The class always derives from IWizardSetMember, so non-membership is simulated by denying
    // the interface when asked for it. Code that finds members through QueryInterface then treats
    // this form as an ordinary one.
    if (!member_ && iid == IWizardSetMember::IID) return E_NOINTERFACE;
    return TShellForm::QueryInterface(iid, obj);
  }
  void enterWizardSet() override { log_.push_back(Name() + " enter"); }
  void leaveWizardSet() override { log_.push_back(Name() + " leave"); }

  // The next test's completion gives this order towards the form.
  void orderNext(TWizIntPageCompletionStatus o, TCustomForm* to) {
    // Takes effect only when the step's test next completes, so call it before the clickNext or
    // retryStep that runs the test.
    order = o;
    destination = to;
  }
  void finish() {
    // The closing page is the one given a Finish button, so it is made active before the click,
    // whatever page the wizard was on.
    wiz->SetActivePage(done);
    wiz->clickFinish();
  }

  TJvWizardExtended* wiz;
  TJvWizardWelcomePage *welcome, *done;
  TJvWizardInteriorPage* step;
  TWizIntPageCompletionStatus order = twiNone;
  TCustomForm* destination = nullptr;

 private:
  // A reference to the fixture's log, which has to outlive the form; TearDown deletes the forms
  // while the fixture's members still exist.
  Log& log_;
  bool member_;
};

class WizardSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    set = new TfrmWizardSet1(nullptr);
    a = new TfrmProbeWizard(nullptr, "frmA", log, true);
    b = new TfrmProbeWizard(nullptr, "frmB", log, true);
    // C is the one form built as a non-member, so no enter or leave lines are expected from it.
    c = new TfrmProbeWizard(nullptr, "frmC", log, false);
    set->linkEmbeddedForm(set->embedSkypeAccountConfiguration, a);
    set->linkEmbeddedForm(set->embedSkypeDetection, b);
    set->linkEmbeddedForm(set->embedSkypeAuthorization, c);
    setWizardSetForm(set);
    for (TComponent* f : {static_cast<TComponent*>(a), static_cast<TComponent*>(b),
                          static_cast<TComponent*>(c)})
      initializeAllWizards(f);
  }
  void TearDown() override {
    // Unregisters the set before anything is deleted, so the global pointer used by showWizard
    // never refers to a destroyed form.
    setWizardSetForm(nullptr);
    delete a;
    delete b;
    delete c;
    delete set;
    vcl::resetApplication();
  }
  // Shows the set on A and lets every form start up; A's step has been tested once.
  void showOnA() {
    EXPECT_EQ(showWizard(a, false), 0);
    hubtest::pumpUntilIdle();
    ASSERT_EQ(set->pagWizardSet->ActivePage(), set->TabSheet1);
    // Leaving the welcome page enters the auto-start step, whose test runs at once. No order is
    // pending, so it ends as twiSuccess and leaves exactly one "frmA test" in the log, the
    // baseline for later counts.
    a->wiz->clickNext();
    ASSERT_EQ(a->step->CompletionStatus(), twiSuccess);
  }
  // Counts whole-line matches, not substrings.
  int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }

  hubtest::VirtualTime clock_;
  Log log;
  TfrmWizardSet1* set = nullptr;
  TfrmProbeWizard *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(WizardSetTest, ShowModalIsRefusedAndShowWizardNeedsAForm) {
  EXPECT_EQ(raisedMessage([&] { set->ShowModal(); }),
            "(TfrmWizardSet1.ShowModal) Do not call ShowModal on this form.  Call showWizard "
            "instead.");
  EXPECT_EQ(raisedMessage([&] { showWizard(nullptr, false); }),
            "(showWizard) The form that owns the Wizard is unassigned.");
  // The form passed next is valid, so the missing set is the only thing left to complain about.
  setWizardSetForm(nullptr);
  EXPECT_EQ(raisedMessage([&] { showWizard(a, false); }),
            "(showWizard) The Wizard Set form has not been created yet.");
}

TEST_F(WizardSetTest, EmbeddedWizardsKnowTheirSetAndLoseTheButtonsModalResults) {
  showOnA();
  EXPECT_TRUE(a->wiz->wizardAssistant()->isEmbedded());
  EXPECT_EQ(a->wiz->ButtonFinish()->ModalResult(), mrNone);
  EXPECT_EQ(a->wiz->ButtonCancel()->ModalResult(), mrNone);
  EXPECT_TRUE(set->TabSheet1->TabVisible());
  // B is linked to this tab but has not been shown yet, and a tab stays hidden until its wizard
  // is.
  EXPECT_FALSE(set->tabSkypeDetection->TabVisible());
  EXPECT_EQ(count("frmA enter"), 1);
}

TEST_F(WizardSetTest, CallThenFinishReturnsAndTestsTheCallersStepAgain) {
  showOnA();
  a->orderNext(twiCallWizard, b);
  // A's step already succeeded in showOnA, so the pending order needs a second test run to be
  // delivered. That run completes with twiCallWizard, and B's tab becomes active before this call
  // returns.
  a->wiz->wizardAssistant()->retryStep();
  ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
  EXPECT_EQ(a->step->CompletionStatus(), twiCallWizard);
  EXPECT_EQ(set->wizardStack()->count(), 1);
  // B has to start up before its buttons are clicked, so the queued messages are run first.
  hubtest::pumpUntilIdle();
  b->wiz->clickNext();
  b->finish();
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->TabSheet1);
  EXPECT_EQ(a->step->CompletionStatus(), twiSuccess);
  EXPECT_EQ(count("frmA test"), 3);  // first entry, the calling test, the retry on return
  EXPECT_EQ(count("frmB leave"), 1);
  EXPECT_EQ(count("frmA enter"), 2);
  EXPECT_TRUE(set->tabSkypeDetection->TabVisible());  // a tab once shown stays visible
  EXPECT_EQ(set->ModalResult(), mrNone);
}

TEST_F(WizardSetTest, CallThenCancelReturnsWithoutRetry) {
  showOnA();
  a->orderNext(twiCallWizard, b);
  a->wiz->wizardAssistant()->retryStep();
  hubtest::pumpUntilIdle();
  b->wiz->clickCancel();
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->TabSheet1);
  EXPECT_EQ(a->step->CompletionStatus(), twiCallWizard);
  // One run from showOnA and one from the call. A third would mean that Cancel had retried the
  // step.
  EXPECT_EQ(count("frmA test"), 2);
  EXPECT_EQ(set->ModalResult(), mrNone);
}

TEST_F(WizardSetTest, NestedCallsUnwindInOrderAndTheLastExitEndsTheSet) {
  showOnA();
  a->orderNext(twiCallWizard, b);
  a->wiz->wizardAssistant()->retryStep();
  hubtest::pumpUntilIdle();
  b->orderNext(twiCallWizard, c);
  // Unlike A, B has not run its step yet, so its first test already carries the order and no
  // retryStep is needed.
  b->wiz->clickNext();
  ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeAuthorization);
  EXPECT_EQ(set->wizardStack()->count(), 2);
  hubtest::pumpUntilIdle();
  c->finish();  // C is no set member: no notification, and the stack unwinds to B
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
  EXPECT_EQ(count("frmC leave") + count("frmC enter"), 0);
  // B's step was retried when C finished and its order was used up, so B can now finish and return
  // to A.
  b->finish();
  EXPECT_EQ(set->pagWizardSet->ActivePage(), set->TabSheet1);
  EXPECT_EQ(set->ModalResult(), mrNone);
  a->finish();
  EXPECT_EQ(set->ModalResult(), mrOk);  // the first wizard's exit ends the set
  EXPECT_TRUE(isWizardCompleted("frmA"));
  // Completion is recorded by form name and does not depend on membership of the set: C counts as
  // completed too.
  EXPECT_TRUE(isWizardCompleted("frmC"));
}

TEST_F(WizardSetTest, SwitchThenFinishClosesTheSetWithOK) {
  showOnA();
  a->orderNext(twiSwitchToWizard, b);
  a->wiz->wizardAssistant()->retryStep();
  ASSERT_EQ(set->pagWizardSet->ActivePage(), set->tabSkypeDetection);
  // A switch leaves no caller to return to, whereas a call puts one entry on the stack. With the
  // stack empty, B's Finish ends the whole set instead of going back to A.
  EXPECT_TRUE(set->wizardStack()->isEmpty());
  hubtest::pumpUntilIdle();
  b->finish();
  EXPECT_EQ(set->ModalResult(), mrOk);
}

TEST_F(WizardSetTest, CancelOfTheFirstWizardEndsTheSetWithCancel) {
  showOnA();
  a->wiz->clickCancel();
  EXPECT_EQ(set->ModalResult(), mrCancel);
  EXPECT_EQ(count("frmA leave"), 1);
  EXPECT_FALSE(isWizardCompleted("frmA"));
}

TEST_F(WizardSetTest, DetailsRecordsRefuseWhatTheyCannotName) {
  showOnA();
  EXPECT_EQ(raisedMessage([&] { IPtr<IWizardDetails> d(new TWizardDetails(nullptr, false, a, set->TabSheet1)); }),
            "(TWizardDetails.Create) The Wizard is unassigned.");
  // Created on its own, outside the forms that SetUp initializes, so it has no assistant. Each of
  // the three records lacks just one thing, which pins each message to its own check.
  TJvWizardExtended bare(nullptr);
  EXPECT_EQ(raisedMessage([&] { IPtr<IWizardDetails> d(new TWizardDetails(&bare, false, a, set->TabSheet1)); }),
            "(TWizardDetails.Create) The Wizard has no assistant.");
  EXPECT_EQ(raisedMessage([&] { IPtr<IWizardDetails> d(new TWizardDetails(a->wiz, false, a, nullptr)); }),
            "(TWizardDetails.Create) The owner tab is unassigned.");
  TWizardStack stack;
  IPtr<IWizardDetails> popped;
  // Popping an empty stack raises nothing and leaves the result unassigned.
  stack.pop(popped);
  EXPECT_FALSE(popped);
  EXPECT_EQ(raisedMessage([&] { set->getEmbeddingFormOwnerTab(nullptr); }),
            "(TfrmWizardSet1.getEmbeddingFormOwnerTab) The embedding form is unassigned.");
}

// The person in the modal "Wizards" window: once the shown wizard has started, it finishes or
// cancels it, one answer per wizard shown, in order.
class TWizardPerson {
 public:
  TWizardPerson(TfrmWizardSet1* set, std::vector<TModalResult> answers)
      : set_(set), answers_(std::move(answers)) {
    // A window of its own lets the person act from inside the modal message loop, while the test
    // body is blocked in the call that shows the wizard.
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_USER + 1) act();
    });
  }
  ~TWizardPerson() { DeallocateHWnd(window_); }
  // Called before each showing: the person acts once the wizard is up.
  void expectAWizard() { PostMessage(window_, WM_USER + 1, 0, 0); }
  std::vector<std::string> shown;

 private:
  // Polls by posting the message to itself again until the wizard is ready. A modal result other
  // than mrNone means the previous answer is still closing the set; acting then could answer the
  // same wizard twice.
  void act() {
    auto* form = dynamic_cast<TfrmProbeWizard*>(set_->ownerForm());
    if (!set_->IsShowingModal() || set_->ModalResult() != mrNone || !form || !form->Showing() ||
        !form->wiz->isInitialized() || !form->wiz->ActivePage()) {
      PostMessage(window_, WM_USER + 1, 0, 0);
      return;
    }
    shown.push_back(form->Name());
    // The name was pushed first, so the index is the size less one: the first wizard takes
    // answers_[0]. More wizards than answers would make at() throw.
    const TModalResult answer = answers_.at(shown.size() - 1);
    if (answer == mrOk)
      form->finish();
    else
      form->wiz->clickCancel();
    // Keeps going only while answers remain: with three, it posts again after the first and second
    // but not after the third.
    if (shown.size() < answers_.size()) PostMessage(window_, WM_USER + 1, 0, 0);
  }
  TfrmWizardSet1* set_;
  std::vector<TModalResult> answers_;
  HWND window_ = 0;
};

TEST_F(WizardSetTest, FirstRunChainSkipsWhatFinishedBeforeAndEndsAtACancel) {
  // The last field tells whether a completed wizard is skipped at later starts: true for A and C,
  // false for B, which is shown again in the second run. The null form stands for a wizard that
  // was not built.
  const std::vector<TFirstRunWizard> chain = {{"TfrmA", a, true},
                                              {"TfrmNotBuilt", nullptr, true},
                                              {"TfrmB", b, false},
                                              {"TfrmC", c, true}};
  std::vector<std::string> lines;
  auto log = [&](const std::string& line) { lines.push_back(line); };
  {
    TWizardPerson person(set, {mrOk, mrOk, mrCancel});
    // Posted before the chain starts, because runFirstRunWizardChain does not return until the
    // modal showings are over.
    person.expectAWizard();
    EXPECT_EQ(runFirstRunWizardChain(chain, log), mrCancel);
    EXPECT_EQ(person.shown, (std::vector<std::string>{"frmA", "frmB", "frmC"}));
  }
  EXPECT_TRUE(isWizardCompleted("frmA"));
  EXPECT_TRUE(isWizardCompleted("frmB"));
  EXPECT_FALSE(isWizardCompleted("frmC"));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "(first-run chain) Not built yet, skipped: TfrmNotBuilt"),
            lines.end());
  // The next start: A finished before and is skipped; B runs at every start; its Cancel ends
  // the chain before C.
  lines.clear();
  {
    // One answer is enough, since B is the only wizard expected: A's completion carries over from
    // the first run.
    TWizardPerson person(set, {mrCancel});
    person.expectAWizard();
    EXPECT_EQ(runFirstRunWizardChain(chain, log), mrCancel);
    EXPECT_EQ(person.shown, (std::vector<std::string>{"frmB"}));
  }
  EXPECT_EQ(lines.front(), "(first-run chain) Completed before, skipped: TfrmA");
  EXPECT_EQ(lines.back(), "(first-run chain) Cancelled: the chain ends.");
}

}  // namespace
