// The wizard framework on headless wizards and the virtual clock: the completion statuses and
// their names, the extended wizard's start-up and page-change direction, the countdown's ticks,
// the step sub-pages frame, and the assistant's steps: synchronous and counted tests, results
// and their tabs, the step order, Retry, Cancel, Finish, jumps, custom tabs and the failures of
// a wizard form's configuration.
#include "shellkit/wizard_assistant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "requests/request_step_component.h"
#include "requests/waiting_for_condition_msgs_mgr.h"
#include "shellkit/timer_countdown_frame.h"
#include "shellkit/wizard_button_icons.h"
#include "shellkit/wizard_extended.h"
#include "shellkit/wizard_step_sub_pages_frame.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using enum TJvWizardButtonKind;

// A request step whose list of awaited conditions the test fills.
class TWaitingStep : public TRequestStepComponent {
 public:
  using TRequestStepComponent::TRequestStepComponent;
  // Adds one awaited condition to the inherited list, making the list first if the step has none
  // yet. The time-out test uses it to give the assistant something to report.
  void waitFor(const std::string& text) {
    if (!waitingForConditionMsgsMgr_) waitingForConditionMsgsMgr_ = new TWaitingForConditionMsgsMgr;
    waitingForConditionMsgsMgr_->addMessage(text);
  }
};

// A wizard form as the programs build them: a welcome page, three auto-start steps (a
// synchronous one, one with a 30 s countdown, a synchronous one) and a closing page marked
// non-standard, with a route map.
class TfrmProbeSteps : public TForm {
 public:
  // The wizard must exist before the pages, since page() attaches each one to it. The order of
  // creation is the page order the tests count on: welcome, sync, counted, third, done. The form
  // owns all these components, so deleting it frees them.
  explicit TfrmProbeSteps(TComponent* owner) : TForm(owner) {
    SetName("frmProbeSteps");
    SetBounds(0, 0, 600, 420);
    wiz = new TJvWizardExtended(this);
    wiz->SetName("wiz");
    wiz->SetParent(this);
    map = new TJvWizardRouteMapNodes(this);
    map->SetName("map");
    map->SetParent(wiz);
    welcome = page<TJvWizardWelcomePage>("wizPageWelcome");
    sync = step("wizPageSync", subSync);
    counted = step("wizPageCounted", subCounted);
    counted->vsi_TimeoutSeconds = 30;
    third = step("wizPageThird", subThird);
    done = page<TJvWizardInteriorPage>("wizPageDone");
    // This page gets no sub-pages frame, and the mark keeps the assistant from demanding one; a
    // later test removes the mark to provoke that error.
    done->vsi_IsNonStandardInteriorPage = true;
    done->SetVisibleButtons({bkBack, bkFinish, bkCancel});

    sync->vsi_DoTest = [this](TObject*) { log.push_back("test sync"); };
    // The flag is read at each call, so a test can change the outcome between a first run and a
    // retry.
    sync->vsi_CompletionCheck = [this](TObject*) { return syncPasses; };
    counted->vsi_DoTest = [this](TObject*) { log.push_back("test counted"); };
    counted->vsi_CompletionCheck = [this](TObject*) { return countedDone; };
    // A success is confirmed here only while the step is still testing, so a status set earlier is
    // kept. After a time-out the handler just logs, and the status is left to the assistant.
    counted->vsi_OnCompleted = [this](TObject*, bool timedOut) {
      log.push_back(timedOut ? "completed counted timed out" : "completed counted");
      if (!timedOut && counted->CompletionStatus() == twiTesting)
        counted->SetCompletionStatus(twiSuccess);
    };
    third->vsi_DoTest = [this](TObject*) { log.push_back("test third"); };
    third->vsi_CompletionCheck = [](TObject*) { return true; };
    step3 = new TWaitingStep(this);
    // The time-out message lists waiting components by name, and a test searches it for
    // "rqsProbe(".
    step3->SetName("rqsProbe");
    step3->SetParent(counted);
  }
  RTL_CLASS_NAME(TfrmProbeSteps, TForm)

  template <class P>
  P* page(const std::string& name) {
    // Attaching happens in call order, so the position of a page() call in the constructor decides
    // the page's index.
    auto* p = new P(this);
    p->SetName(name);
    p->SetWizard(wiz);
    return p;
  }
  TJvWizardInteriorPage* step(const std::string& name, TframeWizardStepSubPages*& sub) {
    auto* p = page<TJvWizardInteriorPage>(name);
    p->vsi_AutoStart = true;
    sub = new TframeWizardStepSubPages(this);
    // Dropping the seven characters of "wizPage" turns wizPageSync into subSync; a page name
    // passed here must be at least that long.
    sub->SetName("sub" + name.substr(7));
    sub->SetParent(p);
    sub->SetAlign(alClient);
    return p;
  }

  TJvWizardExtended* wiz;
  TJvWizardRouteMapNodes* map;
  TJvWizardWelcomePage* welcome;
  TJvWizardInteriorPage *sync, *counted, *third, *done;
  TframeWizardStepSubPages *subSync, *subCounted, *subThird;
  TWaitingStep* step3;
  bool syncPasses = true;
  bool countedDone = false;
  std::vector<std::string> log;
};

class WizardTest : public ::testing::Test {
 protected:
  // The button pictures must be in place before any start-up, because initialisation loads them
  // from disk. The form comes last, so if an assertion stops the set-up early, form is still null
  // and TearDown's delete does nothing.
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    form = new TfrmProbeSteps(nullptr);
  }
  void TearDown() override {
    delete form;
    hubtest::stopCollectingLoopErrors();
  }
  // What a program's start-up does: assistants for all wizards, then the frame start-up.
  void startUp() {
    form->Show();  // a wizard built in code shows its first page when it comes to show
    // The assistants must be assigned before the start-up message, whose handler raises when the
    // wizard has none.
    initializeAllWizards(form);
    // SendMessage returns only after the message has been handled, so the wizard is started up
    // when this method ends.
    SendMessage(form->wiz->Handle(), WM_FRAMESTARTUP, 0, 0);
  }
  IPtr<IWizardAssistant> assistant() const { return form->wiz->wizardAssistant(); }
  TTabSheet* tabOf(TframeWizardStepSubPages* sub) const { return sub->pagMain->ActivePage(); }

  hubtest::VirtualTime clock_;
  std::vector<std::string> loopErrors;  // what reached the message loop
  TfrmProbeSteps* form = nullptr;
};

// ---- statuses and the extended wizard ----

TEST(WizardStatusNames, EveryNameReadsBackAndOtherLetterCaseRaises) {
  const char* names[] = {"twiNone",          "twiCustom",        "twiTesting",       "twiSuccess",
                         "twiFailure",       "twiTimeout",       "twiUserCancelled", "twiRetrying",
                         "twiIgnoreAndExit", "twiSwitchToWizard", "twiCallWizard"};
  // A status value is its index in names, so reading "twiTesting" must give 2 and writing 2 must
  // give "twiTesting". Upper case, lower case, a trailing space and an empty string are all
  // refused.
  for (int i = 0; i < WizIntPageCompletionStatusCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(int(stringToWizIntPageCompletionStatus(names[i])), i);
    EXPECT_STREQ(wizIntPageCompletionStatusName(TWizIntPageCompletionStatus(i)), names[i]);
  }
  for (const char* bad : {"TWISUCCESS", "twisuccess", "twiSuccess ", ""})
    EXPECT_EQ(raisedMessage([&] { stringToWizIntPageCompletionStatus(bad); }),
              "(stringToWizIntPageCompletionStatus) String does not contain a valid wizard "
              "interior page completion status.");
}

TEST_F(WizardTest, FrameStartUpWithoutAssistantRaisesAndASecondOneDoesNothing) {
  // The exception does not reach this caller: the message loop catches it and it lands in
  // loopErrors. The wizard stays uninitialised, so a proper start-up can still follow.
  SendMessage(form->wiz->Handle(), WM_FRAMESTARTUP, 0, 0);
  EXPECT_EQ(loopErrors, (std::vector<std::string>{
                            "(TJvWizardExtended.WMInitialize) Our Wizard Assistant property is "
                            "unassigned.  Was WizardAssist.initializeAllWizards() called from the "
                            "main form startup method?"}));
  EXPECT_FALSE(form->wiz->isInitialized());
  startUp();
  EXPECT_TRUE(form->wiz->isInitialized());
  form->wiz->SetActivePage(form->sync);
  // Taken after entering sync, whose own test is already logged, so a repeated start-up that ran a
  // test again would change the count.
  const size_t tests = form->log.size();
  SendMessage(form->wiz->Handle(), WM_FRAMESTARTUP, 0, 0);
  EXPECT_EQ(form->wiz->ActivePage(), form->sync);
  EXPECT_EQ(form->log.size(), tests);
}

TEST_F(WizardTest, PageChangeDirectionFollowsTheIndexes) {
  startUp();
  // With auto-start off the pages can be entered without running tests. Sync is then marked
  // successful by hand, because the step order would otherwise block the move on to counted.
  form->sync->vsi_AutoStart = form->counted->vsi_AutoStart = false;
  form->sync->SetCompletionStatus(twiSuccess);
  std::vector<TPageChangeDir> seen;
  form->wiz->OnActivePageChanged = nullptr;
  for (TJvWizardCustomPage* to : {static_cast<TJvWizardCustomPage*>(form->sync),
                                  static_cast<TJvWizardCustomPage*>(form->counted),
                                  static_cast<TJvWizardCustomPage*>(form->sync)}) {
    form->wiz->SetActivePage(to);
    EXPECT_EQ(form->wiz->ActivePage(), to);
    seen.push_back(form->wiz->pageChangeDir());
  }
  EXPECT_EQ(seen, (std::vector<TPageChangeDir>{pcdForward, pcdForward, pcdBackward}));
}

TEST_F(WizardTest, PagePositionQueriesNameTheirOperation) {
  EXPECT_EQ(raisedMessage([&] { form->wiz->isActivePageEqualTo(nullptr); }),
            "(TWizardAssistant.isActivePageEqualTo) The page is unassigned.");
  // A wizard without pages has no active page to compare with, so the query raises instead of
  // answering false.
  TJvWizardExtended empty(nullptr);
  EXPECT_EQ(raisedMessage([&] { empty.isPageEqualOrForwardTo(form->sync); }),
            "(TWizardAssistant.isPageEqualOrForwardTo) The wizard does not have an active page.");
  startUp();
  form->wiz->SetActivePage(form->sync);
  // These queries place the active page relative to the argument: sync lies after welcome, but is
  // neither at nor past counted.
  EXPECT_TRUE(form->wiz->isActivePageEqualTo(form->sync));
  EXPECT_TRUE(form->wiz->isActivePageForwardTo(form->welcome));
  EXPECT_FALSE(form->wiz->isPageEqualOrForwardTo(form->counted));
}

TEST_F(WizardTest, MissingButtonPictureRaisesWithItsPath) {
  const std::string path = wizardButtonIconsFolder() + "retry.bmp";
  ASSERT_TRUE(DeleteFile(path));
  initializeAllWizards(form);
  // The pictures are loaded while this message is handled and not when the assistants are made, so
  // the error arrives through loopErrors.
  SendMessage(form->wiz->Handle(), WM_FRAMESTARTUP, 0, 0);
  EXPECT_EQ(loopErrors, (std::vector<std::string>{
                            "(TWizardAssistant.doInitialize::loadOneButt) Wizard button image "
                            "file does not exist: " + path}));
}

// ---- the countdown ----

struct CountdownCase {
  int seconds;
  int completesAtTick;  // 0: never
  // Ticks are one second apart. The first tick still shows the full number, so a time-out falls on
  // tick seconds + 1: 30 is shown at tick 1, 1 at tick 30, and tick 31 ends it.
  int endsAtTick;
  bool timedOut;
};

TEST(TimerCountdown, EndsAtTickNPlusOneOrAtTheTickTheCheckPasses) {
  const CountdownCase cases[] = {{30, 0, 31, true}, {30, 12, 12, false}, {1, 0, 2, true},
                                 {5, 1, 1, false}};
  for (const CountdownCase& c : cases) {
    // Combines both inputs into one label, for example 3012 for 30 seconds with the check passing
    // at tick 12.
    SCOPED_TRACE(c.seconds * 100 + c.completesAtTick);
    hubtest::VirtualTime clock;
    TframeTimerCountdown frame(nullptr);
    int ticks = 0, endedAt = 0;
    bool timedOut = false;
    // The check runs once per tick, so counting its calls counts the ticks; a completesAtTick of 0
    // keeps it false until the time-out.
    frame.TimerExtended1->CountdownCompletionCheck = [&](TObject*) {
      ++ticks;
      return c.completesAtTick && ticks >= c.completesAtTick;
    };
    frame.TimerExtended1->OnTimerCompleted = [&](TObject*, bool t) {
      endedAt = ticks;
      timedOut = t;
    };
    frame.startCountdown(c.seconds);
    clock->advance(1000);
    // The number is padded with blanks to three places, so 30 reads " 30" and 5 reads "  5".
    EXPECT_EQ(frame.zsegCountdown->Text(), std::to_string(c.seconds).insert(0, 3 - std::to_string(c.seconds).size(), ' '));
    EXPECT_TRUE(frame.ledMain->isBlinking() || endedAt == 1);
    // One second has already passed. For an end at tick 31 this adds 29999 ms and stops at 30999,
    // one millisecond before the tick, so the next step shows that the countdown ends exactly
    // there.
    clock->advance(1000 * (c.endsAtTick - 1) - 1);
    EXPECT_EQ(endedAt, c.endsAtTick == 1 ? 1 : 0);
    clock->advance(1);
    EXPECT_EQ(endedAt, c.endsAtTick);
    EXPECT_EQ(timedOut, c.timedOut);
    // Done inside the loop while this case's frame and clock still exist, so the next case starts
    // from a fresh application.
    vcl::resetApplication();
  }
}

TEST(TimerCountdown, ShowsNineHundredNinetyNineAndRefusesFourDigits) {
  hubtest::VirtualTime clock;
  TframeTimerCountdown frame(nullptr);
  // The countdown asks this check at each tick; answering false keeps it running until it is
  // stopped.
  frame.TimerExtended1->CountdownCompletionCheck = [](TObject*) { return false; };
  frame.startCountdown(999);
  clock->advance(1000);
  EXPECT_EQ(frame.zsegCountdown->Text(), "999");
  // The display has three places, so 999 is the largest number it takes and 1000 raises instead of
  // being cut.
  EXPECT_EQ(raisedMessage([&] { frame.setSecondsRemaining(1000); }),
            "(TframeTimerCountdown.setSecondsRemaining) The number of seconds is too large.");
  frame.stopCountdown();
  EXPECT_FALSE(frame.ledMain->isBlinking());
  vcl::resetApplication();
}

TEST(TimerCountdown, CtrlReleaseOverTheDigitsEndsItSoon) {
  hubtest::VirtualTime clock;
  TframeTimerCountdown frame(nullptr);
  bool ended = false, timedOut = false;
  frame.TimerExtended1->CountdownCompletionCheck = [](TObject*) { return false; };
  frame.TimerExtended1->OnTimerCompleted = [&](TObject*, bool t) { ended = true, timedOut = t; };
  frame.startCountdown(300);
  clock->advance(3000);
  frame.zsegCountdown->OnMouseUp(frame.zsegCountdown, mbLeft, 0, 1, 1);  // no Ctrl: nothing
  // Three ticks have taken 300 down to 297, and the click without Ctrl has left that number alone.
  EXPECT_EQ(frame.TimerExtended1->countdown(), 297);
  frame.zsegCountdown->OnMouseUp(frame.zsegCountdown, mbLeft, ssCtrl, 1, 1);
  // Two seconds are enough after the Ctrl click, although nearly 300 were left. It ends as a
  // time-out, since the check never passed.
  clock->advance(2000);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(timedOut);
  vcl::resetApplication();
}

// ---- the step sub-pages frame ----

TEST_F(WizardTest, SubPagesShowTestFirstAndLeavingItStopsTheBlinking) {
  TframeWizardStepSubPages* sub = form->subCounted;
  EXPECT_EQ(sub->pagMain->ActivePage(), sub->tabTest);
  EXPECT_FALSE(sub->grpErrorBox->Visible());
  // Without a check that stays false the countdown could end by itself, and the blinking would
  // then stop for another reason than the change of tab.
  sub->frameTimerCountdown1->TimerExtended1->CountdownCompletionCheck = [](TObject*) { return false; };
  sub->startCountdown(10);
  clock_->advance(1000);
  EXPECT_TRUE(sub->frameTimerCountdown1->ledMain->isBlinking());
  // Leaving the test tab has to stop the LED even though the ten seconds are not over.
  sub->showSuccessTab();
  EXPECT_FALSE(sub->frameTimerCountdown1->ledMain->isBlinking());
  EXPECT_EQ(raisedMessage([&] { sub->showErrorDetails(nullptr); }),
            "(TframeWizardStepSubPages.showErrorDetails) The error object is unassigned.");
  sub->showErrorText("the cable is out");
  EXPECT_TRUE(sub->grpErrorBox->Visible());
  EXPECT_EQ(sub->memoErrorDetails->Text(), "the cable is out");
}

TEST_F(WizardTest, CustomTabIsMadeOnceColouredByKindAndNeverSelected) {
  TframeWizardStepSubPages* sub = form->subSync;
  const int pages = sub->pagMain->PageCount();
  sub->addCustomTab("tabA", twiTimeout);
  // The name already exists, so this call adds no page, and the tab keeps the colour of its first
  // kind, twiTimeout.
  sub->addCustomTab("tabA", twiSuccess);
  ASSERT_EQ(sub->pagMain->PageCount(), pages + 1);
  TTabSheet* tab = sub->findCustomTab("tabA");
  ASSERT_NE(tab, nullptr);
  // The help frame inside a custom tab is found by its class name, an underscore and the tab's
  // name.
  auto* help = dynamic_cast<TframeHelpInstructionsLite*>(
      sub->FindComponent("TframeHelpInstructionsLite_tabA"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->grpHelp->Color(), RGB(255, 112, 35));
  EXPECT_EQ(sub->pagMain->ActivePage(), sub->tabTest);
  EXPECT_EQ(TframeWizardStepSubPages::customTabColor(twiIgnoreAndExit), RGB(0, 0, 0));
}

// ---- the assistant's steps ----

TEST_F(WizardTest, SynchronousStepPassesOnEntryAndEnablesNext) {
  startUp();
  // The step has no countdown, so its test, its check and the switch to the success tab all happen
  // within this click, without advancing the clock.
  form->wiz->clickNext();
  ASSERT_EQ(form->wiz->ActivePage(), form->sync);
  EXPECT_EQ(form->sync->CompletionStatus(), twiSuccess);
  EXPECT_EQ(tabOf(form->subSync), form->subSync->tabSuccess);
  EXPECT_TRUE(form->wiz->ButtonNext()->Enabled());
  EXPECT_TRUE(form->wiz->ButtonRetry()->Visible());
  EXPECT_EQ(form->log, (std::vector<std::string>{"test sync"}));
}

TEST_F(WizardTest, FailedStepShowsFailureKeepsNextOffAndRetryTestsAgain) {
  form->syncPasses = false;
  startUp();
  form->wiz->clickNext();
  EXPECT_EQ(form->sync->CompletionStatus(), twiFailure);
  EXPECT_EQ(tabOf(form->subSync), form->subSync->tabFailure);
  EXPECT_FALSE(form->wiz->ButtonNext()->Enabled());
  // Changed before Retry, which runs both the test and the check again; the log then holds the
  // test twice.
  form->syncPasses = true;
  form->wiz->clickRetry();
  EXPECT_EQ(form->sync->CompletionStatus(), twiSuccess);
  EXPECT_EQ(form->log, (std::vector<std::string>{"test sync", "test sync"}));
  EXPECT_TRUE(form->wiz->ButtonNext()->Enabled());
}

TEST_F(WizardTest, JumpToNextPageOnSuccessMovesOnButStartsNoNestedTest) {
  // Success moves the wizard on while the change to sync is still being handled. The second change
  // is nested in the first, so the assistant ignores it, and counted is shown without its
  // auto-start test.
  form->sync->vsi_JumpToNextPageOnSuccess = true;
  startUp();
  // Must exist before the click, so that the message about the nested change is captured.
  hubtest::DebugCapture debug;
  form->wiz->clickNext();
  EXPECT_EQ(form->wiz->ActivePage(), form->counted);
  EXPECT_EQ(form->log, (std::vector<std::string>{"test sync"}));  // the nested change starts none
  const std::vector<std::string> lines = debug.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PageChanged nested call occurred, ignoring."),
            lines.end());
}

TEST_F(WizardTest, CountedStepThatNeverCompletesTimesOutAtTick31) {
  startUp();
  form->wiz->clickNext();
  // Sync has passed on entry, so the second click is allowed; it enters counted and starts the 30
  // second countdown.
  form->wiz->clickNext();
  ASSERT_EQ(form->wiz->ActivePage(), form->counted);
  EXPECT_EQ(form->counted->CompletionStatus(), twiTesting);
  // Tick 30 has shown the last second, and tick 31 is one millisecond away.
  clock_->advance(30999);
  EXPECT_EQ(form->counted->CompletionStatus(), twiTesting);
  EXPECT_EQ(form->subCounted->frameTimerCountdown1->zsegCountdown->Text(), "  1");
  clock_->advance(1);
  EXPECT_EQ(form->counted->CompletionStatus(), twiTimeout);
  EXPECT_EQ(tabOf(form->subCounted), form->subCounted->tabTimeout);
  EXPECT_EQ(form->log.back(), "completed counted timed out");
  EXPECT_FALSE(form->subCounted->frameTimerCountdown1->isCounting());
}

TEST_F(WizardTest, CountedStepEndsAtTheTickItsCheckPasses) {
  startUp();
  form->wiz->clickNext();
  form->wiz->clickNext();
  clock_->advance(4000);
  form->countedDone = true;
  // The changed flag is noticed only at the next tick. That is tick 5, which shows 30 - 5 + 1 =
  // 26, and the number stays there.
  clock_->advance(1000);
  EXPECT_EQ(form->counted->CompletionStatus(), twiSuccess);
  EXPECT_EQ(tabOf(form->subCounted), form->subCounted->tabSuccess);
  EXPECT_EQ(form->subCounted->frameTimerCountdown1->zsegCountdown->Text(), " 26");
}

TEST_F(WizardTest, ACompletionHandlerThatRaisesFailsTheStepOnThePage) {
  // The handler's exception does not escape: its text goes to the error box on the page, and the
  // step still ends as a time-out.
  form->counted->vsi_OnCompleted = [](TObject*, bool) {
    throw Exception("The operation that prepares the Skype environment is still in progress.");
  };
  startUp();
  form->wiz->clickNext();
  form->wiz->clickNext();
  clock_->advance(31000);
  EXPECT_EQ(form->counted->CompletionStatus(), twiTimeout);
  EXPECT_TRUE(form->subCounted->grpErrorBox->Visible());
  EXPECT_EQ(form->subCounted->memoErrorDetails->Text(),
            "The operation that prepares the Skype environment is still in progress.");
}

TEST_F(WizardTest, HandlerThatLeavesNoStatusRaisesWithThePageName) {
  form->counted->vsi_OnCompleted = [this](TObject*, bool) {
    form->counted->SetCompletionStatus(twiNone);
  };
  startUp();
  form->wiz->clickNext();
  form->wiz->clickNext();
  form->countedDone = true;
  IPtr<IWizardAssistant> a = assistant();
  // Called directly rather than through a tick, so the exception comes back here and can be
  // compared.
  EXPECT_EQ(raisedMessage([&] { a->stepCompletedWithSuccess(nullptr); }),
            "(TWizardAssistant.callOnCompleted) The completion status was never set for the "
            "wizard interior page named: wizPageCounted");
}

TEST_F(WizardTest, TimeOutErrorListsTheWaitingComponents) {
  startUp();
  form->wiz->clickNext();
  form->wiz->clickNext();
  form->step3->waitFor("Waiting For Authorization");
  IPtr<IErrorObject> error(new TErrorObject("The step timed out."));
  error->setIsTimeOut(true);
  // The assistant extends the error object it was given, so the names and conditions of the
  // waiting components can be read from error afterwards.
  assistant()->stepCompletedWithError(error, true);
  EXPECT_EQ(form->counted->CompletionStatus(), twiTimeout);
  std::string message;
  error->getErrorMessage(message);
  EXPECT_NE(message.find("rqsProbe("), std::string::npos) << message;
  EXPECT_NE(message.find("Waiting For Authorization"), std::string::npos) << message;
  EXPECT_TRUE(form->subCounted->grpErrorBox->Visible());

  IPtr<IErrorObject> plain(new TErrorObject("refused"));
  // The step has already ended as a time-out, so it is started again before a second result is
  // reported. This error is not marked as a time-out and gives twiFailure.
  assistant()->retryStep();
  assistant()->stepCompletedWithError(plain, false);
  EXPECT_EQ(form->counted->CompletionStatus(), twiFailure);
}

TEST_F(WizardTest, StepOrderRefusesARouteMapJumpOverAnUnfinishedStep) {
  form->syncPasses = false;
  startUp();
  form->wiz->clickNext();
  vcl::ScopedDialogScript dialogs;
  // The expected dialog and its answer are registered before the click that opens it.
  dialogs.expect("Warning")
      .withText("All steps must be completed successfully in order before moving on to the next "
                "step.")
      .answer(mrOk);
  // Third lies two pages ahead and sync has failed, so the assistant warns and the wizard stays
  // where it is.
  form->wiz->clickNode(form->wiz->IndexOfPage(form->third));
  EXPECT_EQ(form->wiz->ActivePage(), form->sync);
}

TEST_F(WizardTest, RouteMapTwoAheadJumpsDirectlyOnceTheStepsBeforeAreDone) {
  startUp();
  form->wiz->clickNext();
  // Marked by hand, without a test, so that all steps before third count as done and the jump can
  // pass over counted.
  form->counted->SetCompletionStatus(twiSuccess);
  form->wiz->clickNode(form->wiz->IndexOfPage(form->third));
  EXPECT_EQ(form->wiz->ActivePage(), form->third);
  EXPECT_EQ(form->third->CompletionStatus(), twiSuccess);
  form->wiz->clickBack();  // back to a step whose predecessor is done: allowed
  EXPECT_EQ(form->wiz->ActivePage(), form->counted);
}

TEST_F(WizardTest, JumpToStepMarksThePagesBeforeAndRefusesBackwards) {
  startUp();
  form->wiz->clickNext();
  auto* a = dynamic_cast<TWizardAssistant*>(assistant()->getObjectInstance());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(raisedMessage([&] { a->jumpToStep(form->welcome); }),
            "(TWizardAssistant.jumpToStep) The destination wizard page(wizPageWelcome) is not "
            "forward of the currently active wizard page: wizPageSync.");
  // With auto-start off no tests run, so the success found on these pages afterwards can only come
  // from the jump marking them.
  form->counted->vsi_AutoStart = false;
  form->third->vsi_AutoStart = false;
  a->jumpToStep(form->done);
  EXPECT_EQ(form->wiz->ActivePage(), form->done);
  EXPECT_EQ(form->counted->CompletionStatus(), twiSuccess);
  EXPECT_EQ(form->third->CompletionStatus(), twiSuccess);
}

TEST_F(WizardTest, CancelShowsUserCancelledThenRestartsAndClosesTheForm) {
  startUp();
  form->wiz->clickNext();
  form->wiz->clickNext();
  form->wiz->clickCancel();
  // The cancelled step keeps its user-cancelled tab although the wizard has already returned to
  // the welcome page and reset the statuses.
  EXPECT_EQ(tabOf(form->subCounted), form->subCounted->tabUserCancelled);
  EXPECT_EQ(form->wiz->ActivePage(), form->welcome);
  for (auto* p : {form->sync, form->counted, form->third}) EXPECT_EQ(p->CompletionStatus(), twiNone);
  EXPECT_FALSE(form->subCounted->frameTimerCountdown1->isCounting());
  // The form closes only once the waiting messages are handled, so they are pumped before its
  // visibility is checked.
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(form->Visible());
}

TEST_F(WizardTest, FinishMarksTheWizardCompletedUnderTheFormsName) {
  startUp();
  EXPECT_FALSE(isWizardCompleted("frmProbeSteps"));
  // The closing page can be reached only when the steps before it are done; marking them by hand
  // avoids the countdown.
  for (auto* p : {form->sync, form->counted, form->third}) {
    p->vsi_AutoStart = false;
    p->SetCompletionStatus(twiSuccess);
  }
  form->wiz->SetActivePage(form->done);
  ASSERT_EQ(form->wiz->ActivePage(), form->done);
  form->wiz->clickFinish();
  // Completion is recorded under the form's name and outlasts the reset, which sends the wizard
  // back to welcome and clears each step's status.
  EXPECT_TRUE(isWizardCompleted("frmProbeSteps"));
  EXPECT_EQ(form->wiz->ActivePage(), form->welcome);
  for (auto* p : {form->sync, form->counted, form->third}) EXPECT_EQ(p->CompletionStatus(), twiNone);
}

TEST_F(WizardTest, CustomTabNamesParseIntoTabsOrRaise) {
  struct Case {
    const char* names;
    const char* raised;
  };
  // Entries have the form name(status) and are separated by blanks, with extra blanks at either
  // end ignored. A hyphen in the name, a missing bracket and a status in the wrong letter case
  // each raise their own message.
  const Case cases[] = {
      {"  tabA(twiFailure) tabB(twiSuccess) ", "<no exception>"},
      {"tab-B(twiSuccess)",
       "(TWizardAssistant.pageChanged::doCustomTabs::extractOneTabNameAndType) Illegal custom tab "
       "name: tab-B"},
      {"justText", "(TWizardAssistant.pageChanged::doCustomTabs) The custom tab names property "
                   "would not parse: justText"},
      {"tabC(twisuccess)", "(stringToWizIntPageCompletionStatus) String does not contain a valid "
                           "wizard interior page completion status."},
  };
  startUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    // The names are parsed when the page is entered, so each case returns to welcome and goes
    // forward again.
    form->wiz->SetActivePage(form->welcome);
    form->sync->vsi_CustomTabNames = c.names;
    EXPECT_EQ(raisedMessage([&] { form->wiz->clickNext(); }), c.raised);
  }
  // The tabs made by the first case remain after the later entries have failed.
  EXPECT_NE(form->subSync->findCustomTab("tabA"), nullptr);
  EXPECT_NE(form->subSync->findCustomTab("tabB"), nullptr);
}

TEST_F(WizardTest, OrdersOutsideAWizardSetRaise) {
  startUp();
  form->wiz->clickNext();
  IPtr<IWizardAssistant> a = assistant();
  EXPECT_FALSE(a->isEmbedded());
  EXPECT_EQ(raisedMessage([&] { a->callWizard(form, form, true); }),
            "(TWizardAssistant.callWizard) This call is currently not available from "
            "non-embedded Wizards.");
  form->third->vsi_OnCompleted = [this](TObject*, bool) {
    // Third's check passes on entry, so this handler runs at once. It asks for another wizard,
    // which raises because this wizard belongs to no set.
    form->third->SetCompletionStatus(twiCallWizard);
  };
  // Lets the step order admit third without waiting for the countdown of counted.
  form->counted->SetCompletionStatus(twiSuccess);
  EXPECT_EQ(raisedMessage([&] { form->wiz->SetActivePage(form->third); }),
            "(TWizardAssistant.callOnCompleted) Request to call into a different wizard but we "
            "are not part of a wizard set. FIntfWizardSet is unassigned");
  EXPECT_EQ(raisedMessage([&] { a->setCCJExecutorHandle(0); }),
            "(TWizardAssistant.setCCJExecutorHandle) CCJ Executor handle is invalid.");
  EXPECT_EQ(raisedMessage([&] { a->addCustomTab(form->welcome, "x", twiSuccess); }),
            "(TWizardAssistant.addCustomTab) The specified page is not a standard interior "
            "page.  PageName: wizPageWelcome, Class Name: TJvWizardWelcomePage");
}

TEST_F(WizardTest, AStepWithoutSubPagesFrameAsksToBeMarkedNonStandard) {
  form->done->vsi_IsNonStandardInteriorPage = false;
  // Auto-start and a test make the closing page a step in all but its frame, so entering it raises
  // a message that names the page.
  form->done->vsi_AutoStart = true;
  form->done->vsi_DoTest = [](TObject*) {};
  startUp();
  form->wiz->SetActivePage(form->sync);
  // Both steps between sync and the closing page are marked done, so the step order does not stop
  // the move before the missing frame is noticed.
  form->counted->SetCompletionStatus(twiSuccess);
  form->third->SetCompletionStatus(twiSuccess);
  form->third->vsi_AutoStart = form->counted->vsi_AutoStart = false;
  EXPECT_EQ(raisedMessage([&] { form->wiz->SetActivePage(form->done); }),
            "(TWizardAssistant.pageChanged) The wizard interior page did not have a details "
            "record.  Should the page have been marked as non-standard?\r\n    Page Name: "
            "wizPageDone");
}

TEST_F(WizardTest, AutomaticModeWalksTheAutoStartStepsAndEndsWithOK) {
  // Set before start-up, because in this mode start-up itself passes the welcome page, enters the
  // first auto-start step and runs its test.
  form->wiz->vsi_AutomaticMode = true;
  startUp();
  EXPECT_EQ(form->wiz->ActivePage(), form->sync);
  EXPECT_EQ(form->sync->CompletionStatus(), twiSuccess);
  EXPECT_EQ(form->ModalResult(), mrNone);
  form->wiz->clickNext();
  // Set before the first tick, so one second is enough for the countdown to end with success.
  form->countedDone = true;
  clock_->advance(1000);
  EXPECT_EQ(form->counted->CompletionStatus(), twiSuccess);
  form->wiz->clickNext();
  EXPECT_EQ(form->third->CompletionStatus(), twiSuccess);
  EXPECT_EQ(form->ModalResult(), mrNone);
  form->wiz->clickNext();  // the closing page needs no test: the wizard ends with OK
  EXPECT_EQ(form->wiz->ActivePage(), form->done);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

}  // namespace
