// The multi-use request-step component: a record handed over (from any thread) is posted to the
// component's window and becomes a new step there; time-outs from the override or the
// component; the checks of the handover, the message and the execution; the Skype path.
#include "requests/multi_use_request_step_component.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "requests/rqs2_multi_use_request_step.h"
#include "requests/support/component_fixture.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;

// The component adds this tail to its error texts, so the expected strings below end with it.
const std::string kSuffix = "\r\n -> For component name: muLookUp";

// The base fixture supplies the manager, the resource ID, the step table and the list of
// application errors. This class adds one component whose execute handler notes the request ID,
// the thread, the remaining seconds and the keep-alive flag, so that a test can see whether, where
// and how a step ran.
class MultiUseComponentTest : public comptest::ComponentTest {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, so the component lives entirely within it.
    ComponentTest::SetUp();
    component = new TMultiUseRequestStepComponent(nullptr);
    component->SetName("muLookUp");
    component->vsi_Description = "multi-use look up";
    // Tests that pass an override of 0 rely on this value, as the handover test does when it
    // expects 10.
    component->vsi_TimeOutSeconds = 10;
    component->vsi_OnExecuteStep_multiuse = [this](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                                   const IPtr<IPostMessageUserData>&) {
      executed.push_back({step->getRequestID(), GetCurrentThreadId(), step->getRemainingSeconds(),
                          step->getKeepAlive()});
    };
    pumpUntilIdle();  // the null message of its creation
  }
  void TearDown() override {
    component->Free();
    ComponentTest::TearDown();
  }
  // The new record has no execution type and no request step manager. executeRegular is given the
  // manager as an argument, while tests that call executeWithParms or post the record themselves
  // must set what they need.
  IPtr<ISimulateAProceduralCallParms> newParms() {
    return IPtr<ISimulateAProceduralCallParms>(
        new TSimulateAProceduralCallParms(resource, nullptr));
  }

  struct Executed {
    std::string requestID;
    DWORD thread;
    int32_t remainingSeconds;
    bool keepAlive;
  };
  TMultiUseRequestStepComponent* component = nullptr;
  std::vector<Executed> executed;
};

TEST_F(MultiUseComponentTest, TheTimeOutIsTheOverrideOrElseTheComponents) {
  // A non-zero override wins, so 10 with 3 gives 3. An override of 0 falls back to the component,
  // so 10 with 0 gives 10. With both at zero there is no time-out to use, and the call is refused.
  struct Case {
    int32_t componentSeconds;
    int32_t overrideSeconds;
    int32_t expected;  // 0: refused
  } cases[] = {{10, 0, 10}, {10, 3, 3}, {0, 4, 4}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.componentSeconds) + "/" + std::to_string(c.overrideSeconds));
    // The list is shared by the cases, so it is emptied to let the size check below count one case
    // alone.
    executed.clear();
    component->vsi_TimeOutSeconds = c.componentSeconds;
    auto parms = newParms();
    // A refused time-out raises in the caller, before anything is posted, so the pump that follows
    // finds no step to run.
    std::string raised =
        raisedMessage([&] { component->executeRegular(manager, parms, c.overrideSeconds); });
    pumpUntilIdle();
    if (c.expected == 0) {
      EXPECT_EQ(raised,
                "(TMultiUseRequestStepComponent.executeWithParms) The time-out value found in the "
                "thread-safe request step component named (muLookUp) was zero and so was the "
                "override time-out seconds value." +
                    kSuffix);
      EXPECT_TRUE(executed.empty());
      continue;
    }
    EXPECT_EQ(raised, "<no exception>");
    // The chosen value is written into the record during the handover, and the step then takes its
    // time-out from there.
    EXPECT_EQ(parms->getTimeOutSeconds(), c.expected);
    ASSERT_EQ(executed.size(), 1u);
    // Nothing has been counted off when the handler runs, so the remaining seconds equal the full
    // time-out.
    EXPECT_EQ(executed[0].remainingSeconds, c.expected);
  }
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(MultiUseComponentTest, ANegativeOverrideIsRefusedBeforeTheRecordChanges) {
  // The type and the manager are set so that -1 is the one thing wrong with the call.
  auto parms = newParms();
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_REGULAR);
  parms->setIntfManageRequestSteps(manager);
  EXPECT_EQ(raisedMessage([&] { component->executeWithParms(parms, -1); }),
            "(TMultiUseRequestStepComponent.executeWithParms) The override time-out seconds value "
            "is out of range: -1" +
                kSuffix);
  // The component name is among the fields a handover fills, so an empty name shows that the check
  // came first.
  std::string name;
  parms->getRequestStepComponentName(name);
  EXPECT_EQ(name, "");
  pumpUntilIdle();
  EXPECT_TRUE(executed.empty());
}

TEST_F(MultiUseComponentTest, TheHandoverFillsTheRecordAndTheStepIsMadeOnTheGuiThread) {
  auto parms = newParms();
  // The address of this int serves as a non-null pointer and must not be used as an object. The
  // test checks that the handover resets the field to null.
  int simulator = 0;
  parms->setProceduralCallSimulator(reinterpret_cast<TObject*>(&simulator));
  parms->setIntfManageRequestSteps(manager);
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_REGULAR);
  DWORD gui = GetCurrentThreadId();
  std::string raised;
  // The exception is caught inside the worker, because one that left the thread function would end
  // the process. The text is written before join and read after it, so it needs no lock.
  std::thread worker(
      [&] { raised = raisedMessage([&] { component->executeWithParms(parms, 0); }); });
  worker.join();
  EXPECT_EQ(raised, "<no exception>");
  EXPECT_TRUE(executed.empty());  // posted, not yet run
  std::string name;
  parms->getRequestStepComponentName(name);
  EXPECT_EQ(name, "muLookUp");
  EXPECT_EQ(parms->getProceduralCallSimulator(), nullptr);
  EXPECT_EQ(parms->getTimeOutSeconds(), 10);

  pumpUntilIdle();
  ASSERT_EQ(executed.size(), 1u);
  // The worker handed the record over, yet the handler ran on the thread that pumps the messages.
  EXPECT_EQ(executed[0].thread, gui);
  EXPECT_FALSE(executed[0].keepAlive);
  IPtr<IRequestStep> step;
  // The step is looked up by the ID its handler saw, which shows that it was entered in the table.
  table->find(executed[0].requestID, step);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->getRequestType(), "COMPONENT");
  EXPECT_EQ(step->getDescription(), "multi-use look up");
  IPtr<IRQS2_MultiUseRequestStep> multiUse;
  ASSERT_TRUE(Supports<IRQS2_MultiUseRequestStep>(step, multiUse));
  IPtr<ISimulateAProceduralCallParms> carried;
  multiUse->getProceduralCallParms(carried);
  // The step carries the very record that was handed over, not a copy, so the two sides share its
  // later changes.
  EXPECT_EQ(carried.get(), parms.get());
  EXPECT_EQ(multiUse->getComponentName(), "muLookUp");
}

TEST_F(MultiUseComponentTest, TwoCallsMakeTwoStepsThatRunSideBySide) {
  // This setting becomes the keep-alive flag of the steps made by executeRegular. The handover
  // test leaves it alone and sees false.
  component->vsi_KeepAliveForExecuteRegular = true;
  Strings answered;
  // The handler refers to a local list, so answers must be delivered before this test body ends.
  component->vsi_OnProcessResults_multiuse = [&](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                                 const IPtr<IPostMessageUserData>& result, bool&) {
    answered.push_back(step->getRequestID() + " " + result->getName());
  };
  // Both records are posted before the pump runs, so two handovers wait in the queue at once and
  // must not overwrite each other.
  component->executeRegular(manager, newParms(), 0);
  component->executeRegular(manager, newParms(), 0);
  pumpUntilIdle();
  ASSERT_EQ(executed.size(), 2u);
  EXPECT_NE(executed[0].requestID, executed[1].requestID);
  EXPECT_TRUE(executed[0].keepAlive);
  EXPECT_TRUE(listed(executed[0].requestID));
  EXPECT_TRUE(listed(executed[1].requestID));

  // The answers are given in reverse order. Each must reach its step by request ID, as matching by
  // order of creation would swap the names.
  answer(executed[1].requestID, "second");
  answer(executed[0].requestID, "first");
  EXPECT_EQ(answered,
            (Strings{executed[1].requestID + " second", executed[0].requestID + " first"}));
}

TEST_F(MultiUseComponentTest, TheHandoverChecksItsArguments) {
  // Each of these calls has one bad argument and raises at once in the caller, with the name of
  // the method that found it.
  EXPECT_EQ(
      raisedMessage([&] { component->executeRegular(nullptr, newParms(), 0); }),
      "(TMultiUseRequestStepComponent.executeRegular) The request step manager is unassigned." +
          kSuffix);
  EXPECT_EQ(raisedMessage([&] { component->executeRegular(manager, nullptr, 0); }),
            "(TMultiUseRequestStepComponent.executeRegular) The procedural call simulator "
            "parameters object is unassigned." +
                kSuffix);
  EXPECT_EQ(raisedMessage([&] { component->executeWithParms(nullptr, 0); }),
            "(TMultiUseRequestStepComponent.executeWithParms) The procedural call simulator "
            "parameter object is unassigned." +
                kSuffix);
  // Without an execution type the record does not validate, and nothing is posted.
  EXPECT_NE(raisedMessage([&] { component->executeWithParms(newParms(), 0); }), "<no exception>");
  pumpUntilIdle();
  EXPECT_TRUE(executed.empty());
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(MultiUseComponentTest, TheMessageRefusesWhatItCannotRun) {
  // Posting straight to the window goes round the checks of the handover, so the message handler
  // has to find the fault itself.
  auto post = [&](const IPtr<IPostMessageUserData>& obj) {
    PostMessageWithUserDataIntf(component->Handle(), WM_SIMULATE_PROCEDURE_CALL,
                                POSTED_WPARAM_INTERFACE, obj);
    pumpUntilIdle();
  };
  // The manager is set so that the execution type is the one thing wrong with the record.
  auto typed = [&](uint8_t type) {
    auto parms = newParms();
    parms->setIntfManageRequestSteps(manager);
    parms->setExecutionType(type);
    return IPtr<IPostMessageUserData>(parms);
  };
  post(IPtr<IPostMessageUserData>(new TPostMessageUserData("stranger")));
  // Type 0 counts as not set and 7 as unknown, and the two have separate texts.
  post(typed(0));
  post(typed(7));
  // A notification carries no interface object, so the handler reports it as unassigned.
  PostMessageChecked(component->Handle(), WM_SIMULATE_PROCEDURE_CALL, POSTED_WPARAM_NOTIFICATION,
                     0);
  pumpUntilIdle();
  // The queue is pumped after each post, so the errors stand in the order of the four posts.
  EXPECT_EQ(appErrors,
            (Strings{"(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Received interface "
                     "object was not a procedural call simulator parameters interface." +
                         kSuffix,
                     "(TMultiUseRequestStepComponent.WMProceduralCallSimulator) The execution type "
                     "was not set." +
                         kSuffix,
                     "(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Invalid execution "
                     "type." +
                         kSuffix,
                     "(TMultiUseRequestStepComponent.WMProceduralCallSimulator) Received interface "
                     "object was unassigned." +
                         kSuffix}));
  EXPECT_TRUE(executed.empty());
}

TEST_F(MultiUseComponentTest, TheExecutionChecksTheRecordTheDescriptionAndTheManager) {
  // The record goes straight to the window, and what the execution raises is read from the
  // application's errors. The list is cleared first so that entry 0 belongs to this run.
  auto run = [&](const IPtr<ISimulateAProceduralCallParms>& parms) {
    appErrors.clear();
    PostMessageWithUserDataIntf(component->Handle(), WM_SIMULATE_PROCEDURE_CALL,
                                POSTED_WPARAM_INTERFACE, parms);
    pumpUntilIdle();
    return appErrors.empty() ? std::string("<no exception>") : appErrors[0];
  };
  auto parms = newParms();
  parms->setExecutionType(PROCSIM_EXECUTION_TYPE_REGULAR);
  EXPECT_EQ(run(parms),
            "(TMultiUseRequestStepComponent.execute) The Request Result Manager is unassigned." +
                kSuffix);
  // The same record is used again with its manager now in place, which lets the execution get as
  // far as the description.
  parms->setIntfManageRequestSteps(manager);
  // A description of spaces alone counts as empty.
  component->vsi_Description = "   ";
  EXPECT_EQ(run(parms),
            "(TMultiUseRequestStepComponent.execute) Our description field is empty." + kSuffix);
  EXPECT_TRUE(executed.empty());
}

TEST_F(MultiUseComponentTest, TheSkypeExecutionUsesTheGlobalManagerWithKeepAlive) {
  // No manager is put in these records, because the Skype path takes the global one.
  auto skypeParms = [&] {
    auto parms = newParms();
    parms->setExecutionType(PROCSIM_EXECUTION_TYPE_SKYPE);
    return parms;
  };
  // The test makes three attempts, and each puts right what stopped the one before: first there is
  // no global manager, then no Skype results handler, then the step runs. The failures appear
  // while pumping and not as exceptions from executeWithParms.
  component->executeWithParms(skypeParms(), 0);
  pumpUntilIdle();
  EXPECT_EQ(appErrors,
            Strings{"(TMultiUseRequestStepComponent.validateSkypeRequestStepManager) The global "
                    "Skype Request Step Manager has not been set." +
                    kSuffix});
  appErrors.clear();

  auto skypeManager = newManager();
  // The global manager is set after the component was created and used, and the next execution
  // finds it.
  setGlobalSkypeRequestStepManager(skypeManager);
  component->executeWithParms(skypeParms(), 0);
  pumpUntilIdle();
  EXPECT_EQ(appErrors,
            Strings{"(TMultiUseRequestStepComponent.executeSkype_internal) The Skype process "
                    "results handler is unassigned for the Request Step component named: muLookUp" +
                    kSuffix});
  appErrors.clear();

  // An empty handler is enough, as the component checks that one is assigned.
  component->vsi_OnProcessSkypeResults_multiuse = [](const IPtr<IRQS2_MultiUseRequestStep>&,
                                                     const IPtr<ISkypeEvent>&, bool&) {};
  component->executeWithParms(skypeParms(), 0);
  pumpUntilIdle();
  EXPECT_TRUE(appErrors.empty());
  // One entry after three attempts shows that the two refused ones ran no step.
  ASSERT_EQ(executed.size(), 1u);
  // Keep-alive is on here although the setting for regular execution was not touched.
  EXPECT_TRUE(executed[0].keepAlive);
  // The step was subscribed to Skype events once, under its own request ID.
  EXPECT_EQ(skypeManager->skypeSubscriptions, Strings{executed[0].requestID});
  // Both sides are compared as the same interface type, since pointers to different bases of one
  // object may differ.
  EXPECT_EQ(component->getSkypeRequestStepManager().get(),
            static_cast<IManageRequestSteps*>(skypeManager.get()));

  // The regular path refuses a component with a Skype handler.
  component->executeRegular(manager, newParms(), 0);
  // The refusal comes from the execution, so it too shows up after the pump and not from the call.
  pumpUntilIdle();
  EXPECT_EQ(appErrors,
            Strings{"(TMultiUseRequestStepComponent.executeSkype_internal) The Skype process "
                    "results handler is assigned for the Request Step component named: muLookUp\r\n"
                    "Use executeSkype() instead." +
                    kSuffix});

  // After the shutdown notice the component no longer gives out the Skype manager that it returned
  // above.
  component->notifyShutdown();
  EXPECT_FALSE(component->getSkypeRequestStepManager());
}

TEST_F(MultiUseComponentTest, AtRunTimeTheComponentHidesWhenFirstPainted) {
  EXPECT_TRUE(component->Visible());
  // Perform runs the message handler before it returns, so no pump is needed before the check.
  component->Perform(WM_PAINT);
  EXPECT_FALSE(component->Visible());
}

}  // namespace
