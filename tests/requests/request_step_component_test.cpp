// The one-step request-step component: one live step at a time (or the current one failed to
// make way), the Skype path and its checks, the waiting-for-condition list, painting and
// shut-down.
#include "requests/request_step_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/object_registry.h"
#include "requests/support/component_fixture.h"
#include "vcl/forms.h"
#include "vcl/wizard.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;

class RequestStepComponentTest : public comptest::ComponentTest {
 protected:
  // The base runs first because it prepares what the tests share. The component is made without an
  // owner, so TearDown has to free it, and does so before the base takes its own parts down.
  void SetUp() override {
    ComponentTest::SetUp();
    component = new TRequestStepComponent(nullptr);
    component->SetName("rqsLookUp");
    component->vsi_Description = "look up";
    // The handlers only write to events, so a test can check both what happened and in which
    // order. The request ID can already be read while the step executes.
    component->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
      events.push_back("execute " + component->getRequestID());
    };
    component->vsi_OnProcessResults = [this](const IPtr<IPostMessageUserData>& result,
                                             bool& finished) {
      events.push_back("result " + result->getName());
      // Reporting the step as finished lets the manager delete it once it is answered, which is
      // what frees the component for its next execution.
      finished = true;
    };
    component->vsi_OnProcessFailure = [this](const IPtr<IErrorObject>& errorObject) {
      std::string type, message;
      errorObject->getErrorType(type);
      errorObject->getErrorMessage(message);
      events.push_back("failure " + type + " " + message);
    };
  }
  void TearDown() override {
    component->Free();
    ComponentTest::TearDown();
  }
  // The helper takes failCurrent first and keepAlive second, while the component takes them the
  // other way round. executeRegular(true) here therefore means fail the current step, not keep it
  // alive.
  void executeRegular(bool failCurrent = false, bool keepAlive = false) {
    component->executeRegular(manager, resource, keepAlive, failCurrent);
  }

  TRequestStepComponent* component = nullptr;
  Strings events;
};

const char* const kReExecute =
    "(TRequestStepComponentWithEventHandlers.execute) You can not re-execute a Request Step "
    "belonging to a component until it is deleted.\r\n"
    "The Request Step either has it's keep-alive field set to TRUE and reset() was not called\r\n"
    "or keep-alive was FALSE and neither processResults() or failureNotification() was called\r\n"
    "which would have triggered a deletion.";

TEST_F(RequestStepComponentTest, ASecondExecutionWaitsUntilTheStepIsDeleted) {
  executeRegular();
  std::string first = component->getRequestID();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(listed(first));
  EXPECT_EQ(component->getCurrentRequestStep()->getComponentName(), "rqsLookUp");
  EXPECT_EQ(component->getCurrentRequestStep()->getRequestType(), "COMPONENT");
  EXPECT_EQ(component->getCurrentRequestStep()->getDescription(), "look up");

  EXPECT_EQ(raisedMessage([&] { executeRegular(); }), kReExecute);
  // The refused call must leave the live step as it was, still under its first ID.
  EXPECT_EQ(component->getRequestID(), first);

  // Answered and finished: the manager deletes it, and the component runs again.
  answer(first);
  EXPECT_FALSE(listed(first));
  executeRegular();
  std::string second = component->getRequestID();
  EXPECT_NE(second, first);
  // There is no entry between the first execution and its answer, so the refused attempt never
  // reached the execute handler.
  EXPECT_EQ(events, (Strings{"execute " + first, "result answer", "execute " + second}));
}

TEST_F(RequestStepComponentTest, FailCurrentFailsTheLiveStepAndStartsTheNextOne) {
  // The first step is kept alive, so it would not go away by itself; only the failCurrent of the
  // next call makes room for another.
  executeRegular(false, true);
  std::string first = component->getRequestID();
  executeRegular(true);
  std::string second = component->getRequestID();
  EXPECT_NE(second, first);
  pumpUntilIdle();

  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_EQ(manager->failures[0].requestID, first);
  // The new step executes before the old one's failure reaches its handler, so a failure handler
  // can not assume that the component's current step is the one that failed. The size is checked
  // first because the entries are then read by index. The rfind call with position 0 matches only
  // at the start of the text.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "execute " + first);
  EXPECT_EQ(events[1], "execute " + second);
  // The step adds its own lines below the message.
  EXPECT_EQ(
      events[2].rfind("failure ERROR_REQUEST_STEP_GENERIC (TRequestStepComponentWithEventHandlers."
                      "execute) User requested failure notification to make way for a new "
                      "request.\r\n",
                      0),
      0u)
      << events[2];
  EXPECT_FALSE(listed(first));
  EXPECT_TRUE(listed(second));
  // The new step is on its own chainlet: the old one's failure left it alone.
  EXPECT_FALSE(component->getCurrentRequestStep()->getIsDeleted());
}

TEST_F(RequestStepComponentTest, ExecutionChecksTheManagerAndTheResourceID) {
  EXPECT_EQ(
      raisedMessage([&] { component->executeRegular(nullptr, resource, false, false); }),
      "(TRequestStepComponentWithEventHandlers.execute) The Request Result Manager is unassigned.");
  EXPECT_EQ(raisedMessage(
                [&] { component->executeRegular(manager, TExtendedResourceID{}, false, false); }),
            "(TRequestStepComponentWithEventHandlers.execute) The Extended Resource ID is empty.");
  // Both checks come before a step is made, so a refused call leaves no request ID and runs no
  // handler.
  EXPECT_TRUE(component->getRequestID().empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(RequestStepComponentTest, ASkypeComponentRunsOnlyThroughExecuteSkypeWithKeepAlive) {
  Strings skypeEvents;
  // Assigning this handler is enough to turn the component into a Skype one: executeRegular, which
  // works in the other tests, is refused from here on.
  component->vsi_OnProcessSkypeResults = [&](const IPtr<ISkypeEvent>&, bool&) {
    skypeEvents.push_back("skype");
  };
  EXPECT_EQ(
      raisedMessage([&] { executeRegular(); }),
      "(TRequestStepComponent.executeSkype) The Skype process results handler is assigned for "
      "the Request Step component named: rqsLookUp\r\nUse executeSkype() instead.");

  EXPECT_EQ(raisedMessage([&] { component->executeSkype(resource, false); }),
            "(TRequestStepComponentWithEventHandlers.validateSkypeRequestStepManager) The global "
            "Skype Request Step Manager has not been set.");
  // This object is a valid interface but not a manager, so the error must differ from the one for
  // a manager that was never set.
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(new TPostMessageUserData("not a manager")));
  EXPECT_EQ(raisedMessage([&] { component->executeSkype(resource, false); }),
            "(TRequestStepComponentWithEventHandlers.validateSkypeRequestStepManager) The global "
            "Skype Request Step Manager does not support the request step manager interface.");
  EXPECT_TRUE(events.empty());

  auto skypeManager = newManager();
  setGlobalSkypeRequestStepManager(skypeManager);
  component->executeSkype(resource, false);
  std::string id = component->getRequestID();
  // The step is kept alive although the only flag passed is false, so it stays ready for further
  // Skype events.
  EXPECT_TRUE(component->getCurrentRequestStep()->getKeepAlive());
  EXPECT_EQ(component->getSkypeRequestStepManager().get(),
            static_cast<IManageRequestSteps*>(skypeManager.get()));
  // The subscription goes to the global Skype manager. The fixture's ordinary manager, which is
  // never passed to executeSkype, must not see it.
  EXPECT_EQ(skypeManager->skypeSubscriptions, Strings{id});
  EXPECT_TRUE(manager->skypeSubscriptions.empty());
  EXPECT_EQ(events, Strings{"execute " + id});
}

TEST_F(RequestStepComponentTest, ExecuteSkypeNeedsTheSkypeResultsHandler) {
  // The global manager is set first, so the missing results handler is the only thing left to
  // refuse.
  setGlobalSkypeRequestStepManager(newManager());
  EXPECT_EQ(raisedMessage([&] { component->executeSkype(resource, false); }),
            "(TRequestStepComponent.executeSkype) The Skype process results handler is unassigned "
            "for the Request Step component named: rqsLookUp");
  EXPECT_TRUE(component->getRequestID().empty());
}

TEST_F(RequestStepComponentTest, TheTimeOutIsTheComponentsAndExpiringItFailsTheStep) {
  component->vsi_TimeOutSecs = 5;
  bool ownTimeOutHandling = false;
  component->vsi_OnTimeOutExtended = [&](const IPtr<IRequestStep>&, bool& defaultHandling) {
    ownTimeOutHandling = true;
    // Leaving the default handling on lets the component go on to fail the step after the handler
    // has run, which is why one failure is expected below.
    defaultHandling = true;
  };
  executeRegular();
  EXPECT_TRUE(component->getCurrentRequestStep()->isTimeOutCountingDown());
  EXPECT_EQ(component->getCurrentRequestStep()->getRemainingSeconds(), 5);
  // Five seconds were left. Expiring the time-out cuts that short, so one tick of 1000 ms is
  // enough to fail the step.
  component->expireTimeOut();
  clock_->advance(1000);  // the next tick times out
  pumpUntilIdle();
  EXPECT_TRUE(ownTimeOutHandling);
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_TRUE(manager->failures[0].isTimeOut);
  EXPECT_TRUE(component->getCurrentRequestStep()->getIsDeleted());
  component->expireTimeOut();  // a deleted step is left alone
  clock_->advance(1000);
  pumpUntilIdle();
  // The count is still 1: expiring again, with another tick, must not report the same step a
  // second time.
  EXPECT_EQ(manager->failures.size(), 1u);
}

TEST_F(RequestStepComponentTest, TheComponentHasAnEmptyWaitingListUntilShutDown) {
  // On a form, as designed: the program's shut-down reaches it.
  TForm* form = nullptr;
  Application->CreateForm(form);
  auto* onForm = new TRequestStepComponent(form);
  onForm->SetParent(form);
  onForm->SetName("rqsOnForm");
  onForm->vsi_Description = "on the form";
  onForm->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {};

  IPtr<IWaitingForConditionMsgsMgr> list;
  onForm->getWaitingForConditionMsgsMgr(list);
  // The list exists from the start but is empty, so it takes messages at once, and it is the
  // presence of a message that makes the component count as waiting.
  ASSERT_TRUE(list);
  EXPECT_FALSE(onForm->isWaitingForConditions());
  list->addMessage("robot docked");
  EXPECT_TRUE(onForm->isWaitingForConditions());

  onForm->executeRegular(manager, resource, false, false);
  ASSERT_TRUE(onForm->getCurrentRequestStep());
  // Shut-down has to find the component through its form, drop the live step and let go of the
  // waiting list, with no call made on the component itself.
  cleanUpApplication(TDynamicRegObjHolderArray{});
  EXPECT_FALSE(onForm->getCurrentRequestStep());
  EXPECT_TRUE(onForm->getRequestID().empty());
  EXPECT_FALSE(onForm->isWaitingForConditions());
  onForm->getWaitingForConditionMsgsMgr(list);
  // The variable still held the old list, so an empty result shows that the getter clears its
  // argument once the component has no list to give.
  EXPECT_FALSE(list);
}

// A component that leaves painting to the base.
class TUnpaintedComponent : public TRequestStepComponentWithEventHandlers {
 public:
  using TRequestStepComponentWithEventHandlers::TRequestStepComponentWithEventHandlers;
  // The step is left empty because this component is only painted and never executed.
  void createRequestStep(IPtr<IRequestStep2>& step) override { step.reset(); }
  bool hasSkypeResultsHandler() override { return false; }
};

TEST_F(RequestStepComponentTest, AtRunTimeTheComponentHidesWhenFirstPainted) {
  EXPECT_TRUE(component->Visible());
  // Perform runs the message handler before it returns, so the change can be checked on the next
  // line without pumping messages.
  component->Perform(WM_PAINT);
  EXPECT_FALSE(component->Visible());

  auto* base = new TUnpaintedComponent(nullptr);
  EXPECT_EQ(raisedMessage([&] { base->Perform(WM_PAINT); }),
            "(TRequestStepComponentWithEventHandlers.Paint) Derived class must override the Paint "
            "event handler.");
  // It was created without an owner, so nothing else would free it.
  base->Free();
}

TEST_F(RequestStepComponentTest, TheWizardReferenceIsDroppedWhenTheWizardGoes) {
  TForm* form = nullptr;
  Application->CreateForm(form);
  auto* wizard = new TJvWizard(form);
  auto* onForm = new TRequestStepComponent(form);
  onForm->vsi_WizardExtended = wizard;
  onForm->vsi_TimeOutSecs = 7;
  onForm->vsi_Description = "paged";
  onForm->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {};
  onForm->executeRegular(manager, resource, false, false);
  // The time-out set on the component reaches the step when it is made, here 7 seconds with none
  // of them used yet.
  EXPECT_EQ(onForm->getCurrentRequestStep()->getRemainingSeconds(), 7);
  // The wizard goes while the component and its live step remain. If the reference were not
  // cleared, it would point to freed memory and the next use of the wizard would go through it.
  wizard->Free();
  EXPECT_EQ(onForm->vsi_WizardExtended, nullptr);
}

}  // namespace
