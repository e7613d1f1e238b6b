// The request-step kinds: creation checks in their order (a refused step leaves neither table
// nor chainlet changed), component handlers and keep-alive, the multi-use and thread-safe
// adapters, the anonymous call's abstract operations, the generic step, and the global Skype
// request step manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/raised.h"
#include "foundation/records/error_objects.h"
#include "plat/support/messaging.h"
#include "requests/finished_procedural_call.h"
#include "requests/finished_procedural_call_check.h"
#include "requests/global_skype_rrm.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_constants.h"
#include "requests/request_table.h"
#include "requests/rqs2_call_anonymously.h"
#include "requests/rqs2_component.h"
#include "requests/rqs2_multi_use_request_step.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/rqs_generic.h"
#include "requests/support/fake_mutex_repository.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/test_request_step.h"
#include "transport/simple_results.h"
#include "transport/skype_interfaces.h"
#include "vcl/application.h"
#include "vcl/component.h"

namespace {

using Strings = std::vector<std::string>;
using rqstest::TFakeMutexRepository;
using rqstest::TFakeStepManager;

using rqstest::detailsOf;

// A Skype event without data: the kinds only ask whether a result is one.
class TFakeSkypeEvent : public TPostMessageUserData, public virtual ISkypeEvent {
 public:
  // The name given here is what getName() returns, so a handler that logs "skype " plus the name
  // records "skype skype event".
  TFakeSkypeEvent() : TPostMessageUserData("skype event") {}
  IPtr<ISkypeData> getSkypeData() override { return nullptr; }
  TSkypeCall getSkypeCall() override { return {}; }
  std::string getDescription() override { return "fake"; }
};

// The fixture gives its tests one request table, a fake manager working on that same table, and
// one component. Steps are found again through the table by their request ID, which is how
// TearDown clears away whatever a test left listed. Handlers write into events, and tests compare
// the whole list, so a missing, extra or reordered call shows up.
class RequestStepKindsTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    // The base goes first: clock_, which the countdown tests advance, is not declared in this
    // class but comes from MessagingTest.
    MessagingTest::SetUp();
    table = IPtr<IRequestTable>(new TRequestTable());
    // The fake manager takes the table in its constructor, so the table has to exist by now.
    manager = IPtr<TFakeStepManager>(new TFakeStepManager(table));
    resource = rqstest::localResource("worker-7");
    // Without an owner nobody else frees the component; TearDown deletes it. Its name comes back
    // later through getComponentName() and in the error details of a failed execute.
    component = new TComponent(nullptr);
    component->SetName("rqsDemo");
    hubtest::collectLoopErrors(raised);
  }
  void TearDown() override {
    // listedIDs() returns a list of its own, so deleting from the table does not disturb the loop.
    // The entries go first, while the manager, the table and the component the steps were built
    // with still exist.
    for (const std::string& id : listedIDs()) table->delete_(id);
    manager.reset();
    table.reset();
    // Steps were handed this raw pointer, so it is freed after the table has let go of them.
    delete component;
    // The global manager belongs to the process and not to the fixture. Clearing it here keeps a
    // test that stopped halfway from leaving its manager to the next one.
    setGlobalSkypeRequestStepManager(nullptr);
    hubtest::stopCollectingLoopErrors();
    MessagingTest::TearDown();
  }

  Strings listedIDs() { return rqstest::listedIDs(table); }
  // Counts the chainlets the table knows at this moment. Comparing the number before and after a
  // refused creation shows whether one was left behind.
  size_t chainletCount() {
    TDynamicChainletsIntfArray chainlets;
    table->getAllChainlets(chainlets);
    return chainlets.size();
  }
  // Builds a new parameter object for the fixture's resource and manager on each call, so two
  // steps do not share a record unless a test passes the same one twice. Tests that look at the
  // countdown give their own seconds, such as 4 for the anonymous call.
  IPtr<ISimulateAProceduralCallParms> parms(int32_t timeOutSeconds = 0) {
    IPtr<ISimulateAProceduralCallParms> p(new TSimulateAProceduralCallParms(resource, manager));
    p->setTimeOutSeconds(timeOutSeconds);
    return p;
  }
  // Makes a component step with no chainlet given and a time-out argument of 0. Its execute
  // handler just logs "execute", so an empty events list proves that the handler was not reached.
  // The handler captures the fixture, so such a step must not be executed after the fixture is
  // gone.
  IPtr<TRQS2_Component> componentStep(bool keepAlive, TRequestStepProcessResultsProc results,
                                      TRequestStepProcessSkypeResultsProc skype) {
    return newRequestStep<TRQS2_Component>(
        resource, table, "component step", createGUID(), nullptr, 0, "COMPONENT", keepAlive,
        manager, [this](const IPtr<IPostMessageUserData>&) { events.push_back("execute"); },
        nullptr, std::move(results), std::move(skype), nullptr, nullptr, nullptr, component);
  }
  // The tests play the manager's part: processResults, processFailure and doDelete are called
  // through this interface and not on the concrete step class.
  static IPtr<IRRMRequestStep> rrm(IInterface* step) {
    IPtr<IRRMRequestStep> r;
    Supports<IRRMRequestStep>(step, r);
    return r;
  }

  IPtr<IRequestTable> table;
  IPtr<TFakeStepManager> manager;
  TExtendedResourceID resource;
  // A raw pointer owned by the fixture: created in SetUp and deleted in TearDown.
  TComponent* component = nullptr;
  Strings events;
  // Handed to collectLoopErrors() in SetUp; the collecting is stopped in TearDown, while this list
  // still exists.
  Strings raised;
  hubtest::DebugCapture quiet;  // the component log has no window here
};

// What a kind's creation may get wrong; each case breaks one check and every later one.
struct Broken {
  // A flag set to true spoils that argument. The case table fills the flags by position (parms,
  // initiator, simulator, description, component, execute, repository), so inserting or moving a
  // flag silently changes the meaning of the brace lists below.
  bool parms = false, initiator = false, simulator = false, description = false, component = false,
       execute = false, repository = false;
};

// The order of the checks is read off by peeling: a row spoils several arguments at once and
// expects the message of the check that runs first, and the next row for that kind repairs the
// argument just reported. For the component kind that gives description, then component, then
// execute. After all rows the table, the chainlet and the chainlet count must be as they were.
TEST_F(RequestStepKindsTest, CreationChecksRunInOrderAndARefusedStepLeavesTableAndChainletAlone) {
  // A chainlet that already has a member; every refused step was to join it.
  auto member = rqstest::newTestStep([&] {
    rqstest::StepArgs a;
    a.resourceID = resource;
    a.table = table;
    a.manager = manager;
    return a;
  }());
  IPtr<IRequestChainlet> chainlet = member->getChainlet();
  // Taken after the member was created, so the member's own chainlet is already in the number.
  const size_t chainletsBefore = chainletCount();

  // Everything is captured by reference, so setting chainlet to null at the end of the test
  // changes what later calls pass. A flag has an effect only where the branch of that kind reads
  // it: simulator matters to the anonymous kind alone and repository to the thread-safe kind
  // alone.
  auto makeKind = [&](const std::string& kind, const Broken& b) {
    // A default-constructed ID has no application identity either. That is why the same spoiled
    // argument gives "initiator extended resource ID is empty" in kinds that check it themselves
    // and "Invalid application identity" where the base step finds it.
    TExtendedResourceID ext = b.initiator ? TExtendedResourceID{} : resource;
    const std::string description = b.description ? "" : "refused step";
    IPtr<ISimulateAProceduralCallParms> p = b.parms ? nullptr : parms();
    TComponent* c = b.component ? nullptr : component;
    // A fresh GUID per attempt, so no refusal can come from a request ID that is already in use.
    const std::string requestID = createGUID();
    if (kind == "generic") {
      // Left unassigned when the execute flag is set, which is what the event handler check has to
      // catch. The other branches use the same pattern with their own handler types.
      TRQS_GenericProc method;
      if (!b.execute)
        method = [](const IPtr<IRequestStep>&, const IPtr<IPostMessageUserData>&, bool) {};
      newRequestStep<TRQS_Generic>(ext, table, description, requestID, chainlet, 5, "GENERIC",
                                   false, manager, method);
    } else if (kind == "component") {
      TRequestStepExecuteProc execute;
      if (!b.execute) execute = [](const IPtr<IPostMessageUserData>&) {};
      newRequestStep<TRQS2_Component>(ext, table, description, requestID, chainlet, 0, "COMPONENT",
                                      false, manager, execute, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, c);
    } else if (kind == "multiuse") {
      TRequestStepExecuteProc_multiuse execute;
      if (!b.execute)
        execute = [](const IPtr<IRQS2_MultiUseRequestStep>&, const IPtr<IPostMessageUserData>&) {};
      newRequestStep<TRQS2_MultiUseRequestStep>(ext, table, description, requestID, chainlet,
                                                "COMPONENT", false, manager, execute, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, p, c);
    } else if (kind == "threadsafe") {
      TRequestStepExecuteProc_threadsafe execute;
      if (!b.execute)
        execute = [](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IPostMessageUserData>&) {
        };
      IPtr<IMutexRepositoryForMainThread> repository;
      if (!b.repository) repository = new TFakeMutexRepository();
      newRequestStep<TRQS2_ThreadSafeRequestStep>(
          ext, table, description, requestID, chainlet, "COMPONENT", false, manager, execute,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, repository, p, c);
    } else {
      // The spoiled name consists of blanks and a tab and is not an empty string, so the expected
      // "name is empty" message also shows that white space does not count as a name.
      newRequestStep<TRQS2_CallAnonymously>(ext, table, description, requestID, chainlet, "PROCSIM",
                                            false, manager, p, b.simulator ? " \t " : "simRobot");
    }
  };

  struct Case {
    const char* kind;
    Broken broken;
    // The complete message. The class in its prefix tells which level refused, so a check that
    // moved from a kind into its base would be noticed.
    const char* raised;
  };
  // With everything spoiled, the kind's very first check has to win. This is used for the kinds
  // that take a parameter object, where that object is checked before anything else.
  const Broken all{true, true, true, true, true, true, true};
  // Take the multi-use rows: all spoiled reports the parameter object; with that repaired, the
  // initiator; then the description, the component and the execute handler. Simulator and
  // repository stay true there without effect, because that branch does not read them. The
  // thread-safe rows differ in order: description comes before the identity, and the repository
  // comes last.
  const Case cases[] = {
      {"generic",
       {false, false, false, true, false, true, false},
       "(TRequestStep.Create) The request description can not be empty."},
      {"generic",
       {false, false, false, false, false, true, false},
       "(TRQS_Generic.Create) The event handler procedure must not be unassigned."},
      {"component",
       {false, false, false, true, true, true, false},
       "(TRequestStep.Create) The request description can not be empty."},
      {"component",
       {false, false, false, false, true, true, false},
       "(TRQS2_Component.Create) The component object is unassigned."},
      {"component",
       {false, false, false, false, false, true, false},
       "(TRQS2_Component.Create) The execute method pointer must not be unassigned."},
      {"multiuse", all,
       "(TRQS2_MultiUseRequestStep.Create) The procedural call simulator parameter object can "
       "not be unassigned."},
      {"multiuse",
       {false, true, true, true, true, true, true},
       "(TRQS2_MultiUseRequestStep.Create) The initiator extended resource ID is empty."},
      {"multiuse",
       {false, false, true, true, true, true, true},
       "(TRequestStep.Create) The request description can not be empty."},
      {"multiuse",
       {false, false, true, false, true, true, true},
       "(TRQS2_Component.Create) The component object is unassigned."},
      {"multiuse",
       {false, false, true, false, false, true, true},
       "(TRQS2_Component.Create) The execute method pointer must not be unassigned."},
      {"threadsafe", all,
       "(TRQS2_ThreadSafeRequestStep.Create) The procedural call simulator parameter object can "
       "not be unassigned."},
      // The thread-safe kind leaves the initiator to the base's checks.
      {"threadsafe",
       {false, true, true, true, true, true, true},
       "(TRequestStep.Create) The request description can not be empty."},
      {"threadsafe",
       {false, true, true, false, true, true, true},
       "(TRequestStep.Create) Invalid application identity."},
      {"threadsafe",
       {false, false, true, false, true, true, true},
       "(TRQS2_Component.Create) The component object is unassigned."},
      {"threadsafe",
       {false, false, true, false, false, true, true},
       "(TRQS2_Component.Create) The execute method pointer must not be unassigned."},
      {"threadsafe",
       {false, false, true, false, false, false, true},
       "(TRQS2_ThreadSafeRequestStep.Create) The mutex repository is unassigned."},
      {"anonymous", all,
       "(TRQS2_CallAnonymously.Create) The procedural call simulator parameter object can not be "
       "unassigned."},
      {"anonymous",
       {false, true, true, true, true, true, true},
       "(TRQS2_CallAnonymously.Create) The initiator extended resource ID is empty."},
      {"anonymous",
       {false, false, true, true, true, true, true},
       "(TRQS2_CallAnonymously.Create) The procedural call simulator name is empty."},
      {"anonymous",
       {false, false, false, true, true, true, true},
       "(TRequestStep.Create) The request description can not be empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // raisedMessage() gives "<no exception>" when nothing is raised, so a step that is wrongly
    // accepted fails here with a readable difference.
    EXPECT_EQ(raisedMessage([&] { makeKind(c.kind, c.broken); }), c.raised);
  }
  TDynamicStringArray members;
  chainlet->getRequestIDs(members);
  // The member must still be alone, both in its chainlet and in the table. A step that registered
  // itself before a later check refused it would show up in one of these lists.
  EXPECT_EQ(members, Strings{member->getRequestID()});
  EXPECT_EQ(listedIDs(), Strings{member->getRequestID()});
  EXPECT_EQ(chainletCount(), chainletsBefore);

  // Refused without a chainlet: no new chainlet either.
  chainlet = nullptr;
  // Only the repository is spoiled, which is the last thread-safe check in the table above, so the
  // earlier checks have all passed by the time of the refusal. With no chainlet to join, a step
  // that made its own too early would raise the count.
  EXPECT_NE(raisedMessage([&] {
              makeKind("threadsafe", {false, false, false, false, false, false, true});
            }),
            "<no exception>");
  EXPECT_EQ(chainletCount(), chainletsBefore);
}

// The contradiction between a Skype handler and a missing keep-alive flag is not a creation error:
// the step is built without complaint and fails when it is executed.
TEST_F(RequestStepKindsTest, ASkypeHandlerWithoutKeepAliveFailsAtExecuteBeforeTheExecuteHandler) {
  auto skypeHandler = [](const IPtr<ISkypeEvent>&, bool&) {};
  auto step = componentStep(false, nullptr, skypeHandler);
  const std::string message = raisedMessage([&] { step->execute(nullptr); });
  // What execute raises is not the bare message. detailsOf() turns the raised text into a details
  // object, from which the original message, the component name and the event name are read
  // separately.
  IPtr<IRQSErrorDetails> details = detailsOf(message);
  EXPECT_EQ(details->getOrgExceptMsg(),
            "(TRQS2_Component.doExecute) This Request Step has a Skype Results handler but the "
            "keep-alive flag is FALSE. Since it is highly unlikely that the first Skype Result "
            "will be the desired one this is considered a design error.");
  EXPECT_EQ(details->getComponentName(), "rqsDemo");
  EXPECT_EQ(details->getEventName(), "execute");
  // The check runs ahead of the user's handler, so none of its side effects have happened when the
  // step fails.
  EXPECT_TRUE(events.empty());

  // The same handler with keep-alive set is accepted, which shows that the flag alone made the
  // difference.
  auto kept = componentStep(true, nullptr, skypeHandler);
  kept->execute(nullptr);
  EXPECT_EQ(events, Strings{"execute"});
  EXPECT_EQ(kept->getComponentName(), "rqsDemo");
}

// A result that supports the Skype event interface goes to the Skype handler if there is one, and
// otherwise to the plain handler. A handler that sets its finished argument ends the step's
// keep-alive.
TEST_F(RequestStepKindsTest, ResultsGoToTheSkypeOrThePlainHandlerAndFinishedClearsKeepAlive) {
  IPtr<IPostMessageUserData> skypeEvent(new TFakeSkypeEvent());
  IPtr<IPostMessageUserData> plain(new TPostMessageUserData("plain"));
  // The results handler captures this by reference, so the test can switch between "go on" and
  // "finished" without building another step.
  bool finishNext = false;
  auto results = [&](const IPtr<IPostMessageUserData>& r, bool& finished) {
    events.push_back("results " + r->getName());
    finished = finishNext;
  };
  // The finished argument is left untouched here, and the step still has its keep-alive
  // afterwards. So a handler that says nothing means "not finished".
  auto skype = [&](const IPtr<ISkypeEvent>& e, bool&) {
    events.push_back("skype " + e->getName());
  };

  auto both = componentStep(true, results, skype);
  EXPECT_TRUE(rrm(both.get())->processResults(skypeEvent));
  EXPECT_TRUE(rrm(both.get())->processResults(plain));
  // One result for each handler: with both present, the Skype event does not reach the plain
  // handler as well.
  EXPECT_EQ(events, (Strings{"skype skype event", "results plain"}));
  EXPECT_TRUE(both->getKeepAlive());

  events.clear();
  auto plainOnly = componentStep(true, results, nullptr);
  EXPECT_TRUE(rrm(plainOnly.get())->processResults(skypeEvent));  // no Skype handler: plain one
  EXPECT_TRUE(plainOnly->getKeepAlive());
  // From here the handler reports finished. The step was created with keep-alive true, so the
  // false expected below can come only from that report.
  finishNext = true;
  EXPECT_TRUE(rrm(plainOnly.get())->processResults(plain));
  EXPECT_EQ(events, (Strings{"results skype event", "results plain"}));
  EXPECT_FALSE(plainOnly->getKeepAlive());  // the manager deletes it after this result
}

// One step is taken through its whole life by hand: execute, two timer ticks, a result, a failure,
// then finalization. Each handler gets the step itself as its first argument, and the parameter
// record stays reachable until the finalize handler has run.
TEST_F(RequestStepKindsTest, MultiUseAdaptersHandTheStepFirstAndFinalizeLetsGoOfTheRecord) {
  // Set by the execute handler; the handlers that run later compare their first argument with it.
  // It also holds a reference to the step, which is why it is reset at the end.
  IPtr<IRQS2_MultiUseRequestStep> seen;
  // Kept as the concrete class instead of coming from parms(), because the test reads RefCount()
  // on it at the end.
  IPtr<TSimulateAProceduralCallParms> p(new TSimulateAProceduralCallParms(resource, manager));
  p->setTimeOutSeconds(7);
  IPtr<ISimulateAProceduralCallParms> parmsInFinalize;
  auto step = newRequestStep<TRQS2_MultiUseRequestStep>(
      resource, table, "multi-use step", createGUID(), nullptr, "COMPONENT", true, manager,
      [&](const IPtr<IRQS2_MultiUseRequestStep>& s, const IPtr<IPostMessageUserData>& intf) {
        seen = s;
        events.push_back("execute " + intf->getName());
      },
      [&](const IPtr<IRQS2_MultiUseRequestStep>& s, const IPtr<IErrorObject>&) {
        EXPECT_EQ(s, seen);
        events.push_back("failure");
      },
      [&](const IPtr<IRQS2_MultiUseRequestStep>& s, const IPtr<IPostMessageUserData>& r, bool&) {
        EXPECT_EQ(s, seen);
        events.push_back("results " + r->getName());
      },
      nullptr,
      [&](const IPtr<IRQS2_MultiUseRequestStep>& s, const IPtr<IRequestStep>& caller,
          int32_t timeOut, int32_t remaining, IPtr<IPostMessageUserData>&, TRR_NotificationType&) {
        EXPECT_EQ(s, seen);
        // The cast picks the IRequestStep part of the step. An object with several interfaces can
        // have a different address for each, so both sides must be the same interface before
        // pointers are compared.
        EXPECT_EQ(caller.get(), static_cast<IRequestStep*>(s.get()));
        // Logs the full time-out and then the seconds left, so "tick 7/6" is the first second of
        // seven.
        events.push_back("tick " + std::to_string(timeOut) + "/" + std::to_string(remaining));
      },
      nullptr,  // no time-out handler: the default handling of a step
      [&](const IPtr<IRQS2_MultiUseRequestStep>& s, bool failure) {
        EXPECT_EQ(s, seen);
        // Reads the record from inside the handler, to show that the step lets go of it after the
        // handler and not before.
        s->getProceduralCallParms(parmsInFinalize);
        events.push_back(failure ? "finalize 1" : "finalize 0");
      },
      p, component);
  IPtr<ISimulateAProceduralCallParms> got;
  step->getProceduralCallParms(got);
  // Same object and not a copy: the step hands back the record it was created with.
  EXPECT_EQ(got.get(), static_cast<ISimulateAProceduralCallParms*>(p.get()));
  EXPECT_EQ(step->getInitiatorResourceID(), "worker-7");
  // No time-out handler was given, so no adapter is set and the step falls back to its default
  // handling. The timer handler was given, so its adapter is there.
  EXPECT_FALSE(step->getOnTimeOutNotify());
  EXPECT_TRUE(step->getOnTimerNotify());

  // Executing starts the countdown. The creation call has no time-out argument, so the seven
  // seconds come from the parameter record.
  step->execute(IPtr<IPostMessageUserData>(new TPostMessageUserData("input")));
  EXPECT_EQ(seen.get(), static_cast<IRQS2_MultiUseRequestStep*>(step.get()));
  EXPECT_TRUE(step->isTimeOutCountingDown());
  EXPECT_EQ(step->getRemainingSeconds(), 7);  // the record's seconds
  // Two seconds of the test clock give two ticks, at 6 and 5 seconds left. No real time has to
  // pass.
  clock_->advance(2000);
  rrm(step.get())->processResults(IPtr<IPostMessageUserData>(new TPostMessageUserData("answer")));
  rrm(step.get())->processFailure(IPtr<IErrorObject>(new TErrorObject("lost")));
  // The true passed here reaches the finalize handler as its failure argument and is logged as
  // "finalize 1".
  rrm(step.get())->doDelete(true);
  table->delete_(step->getRequestID());  // as the manager does: the table lets go of the step
  EXPECT_EQ(events, (Strings{"execute input", "tick 7/6", "tick 7/5", "results answer", "failure",
                             "finalize 1"}));
  EXPECT_EQ(parmsInFinalize.get(), static_cast<ISimulateAProceduralCallParms*>(p.get()));
  // Without this reset the count checked below would be 2: the test's p and this copy.
  parmsInFinalize.reset();  // the finalize handler still read it
  step->getProceduralCallParms(got);
  EXPECT_FALSE(got);
  EXPECT_EQ(p->RefCount(), 1);  // only the test holds it now
  // seen is declared first and so would be destroyed last. It would then keep the step alive
  // beyond parmsInFinalize, which the step's finalize handler refers to.
  seen.reset();
}

// The adapters receive the calling step as an argument and compare it with the step they belong
// to. Two steps of the same kind are made so that the wrong caller is a perfectly valid step, just
// not the right one.
TEST_F(RequestStepKindsTest, TheTimerAdaptersRefuseACallerThatIsNotTheirStep) {
  auto tick = [](const IPtr<IRQS2_MultiUseRequestStep>&, const IPtr<IRequestStep>&, int32_t,
                 int32_t, IPtr<IPostMessageUserData>&, TRR_NotificationType&) {};
  auto timeOut = [](const IPtr<IRQS2_MultiUseRequestStep>&, const IPtr<IRequestStep>&, bool&) {};
  // Both timer handlers are passed, because the adapters are called directly below and a missing
  // handler would leave its adapter unset.
  auto make = [&] {
    return newRequestStep<TRQS2_MultiUseRequestStep>(
        resource, table, "multi-use step", createGUID(), nullptr, "COMPONENT", false, manager,
        [](const IPtr<IRQS2_MultiUseRequestStep>&, const IPtr<IPostMessageUserData>&) {}, nullptr,
        nullptr, nullptr, tick, timeOut, nullptr, parms(), component);
  };
  auto step = make();
  auto other = make();
  IPtr<IPostMessageUserData> object;
  TRR_NotificationType type = rrDoNothing;
  bool defaultHandling = true;
  EXPECT_EQ(raisedMessage([&] {
              // The adapter of step is called with other as the caller. The seconds 1 and 0 play
              // no part in the refusal.
              step->getOnTimerNotify()(IPtr<IRequestStep>(other.get()), 1, 0, object, type);
            }),
            "(TRQS2_MultiUseRequestStep.requestStepTimerNotifyProc) The object that called should "
            "have been us but is not.");
  EXPECT_EQ(raisedMessage([&] {
              step->getOnTimeOutNotify()(IPtr<IRequestStep>(other.get()), defaultHandling);
            }),
            "(TRQS2_MultiUseRequestStep.requestStepTimeOutNotifyProc) The object that called "
            "should have been us but is not.");
  // The same adapter accepts its own step, so the refusals above are about the caller and not
  // about the other arguments.
  EXPECT_EQ(raisedMessage([&] {
              step->getOnTimerNotify()(IPtr<IRequestStep>(step.get()), 1, 0, object, type);
            }),
            "<no exception>");
}

// The step passes its unblock() on to the mutex repository, which the fake records by resource ID.
// Finalizing releases the parameter record just as in the multi-use kind.
TEST_F(RequestStepKindsTest, AThreadSafeStepUnblocksItsInitiatorThroughTheRepository) {
  IPtr<TFakeMutexRepository> repository(new TFakeMutexRepository());
  IPtr<IRQS2_ThreadSafeRequestStep> seen;
  auto step = newRequestStep<TRQS2_ThreadSafeRequestStep>(
      resource, table, "thread-safe step", createGUID(), nullptr, "COMPONENT", false, manager,
      [&](const IPtr<IRQS2_ThreadSafeRequestStep>& s, const IPtr<IPostMessageUserData>&) {
        seen = s;
      },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, repository, parms(), component);
  step->execute(nullptr);
  // The handler receives the thread-safe interface of this same step, which is what gives it
  // access to unblock().
  EXPECT_EQ(seen.get(), static_cast<IRQS2_ThreadSafeRequestStep*>(step.get()));
  IPtr<IRQS2_IHaveAProceduralCallParms> carrier;
  // Both kinds carry a parameter record, and code that needs it can ask for this interface. The
  // thread-safe step does not pass for a multi-use step, so the two can be told apart by
  // interface.
  EXPECT_TRUE(Supports<IRQS2_IHaveAProceduralCallParms>(step.get(), carrier));
  EXPECT_FALSE(Supports<IRQS2_MultiUseRequestStep>(step.get()));
  seen->unblock();
  // Exactly one entry: a single unblock() unlocks the initiator once, under the name of its
  // resource.
  EXPECT_EQ(repository->unlocked, Strings{"worker-7"});
  // The finalize adapter is bound without a handler and still lets go of the record.
  rrm(step.get())->doDelete(false);
  table->delete_(step->getRequestID());  // as the manager does: the table lets go of the step
  IPtr<ISimulateAProceduralCallParms> got;
  step->getProceduralCallParms(got);
  EXPECT_FALSE(got);
  seen.reset();
}

// The same checks run for the anonymous call and for the class derived from it. Operations that
// would need a handler end in an abstract error, while the data given at creation can still be
// read.
TEST_F(RequestStepKindsTest, AnAnonymousCallHasNoHandlingOfItsOwn) {
  for (bool doNotCall : {false, true}) {
    IPtr<ISimulateAProceduralCallParms> p = parms(4);
    // Both branches of the conditional need one type, so the derived step is wrapped as its base
    // class. The checks below therefore see both through TRQS2_CallAnonymously.
    IPtr<TRQS2_CallAnonymously> step =
        doNotCall ? IPtr<TRQS2_CallAnonymously>(newRequestStep<TRQS2_DoNotCallMe>(
                        resource, table, "placeholder", createGUID(), nullptr, "PROCSIM", false,
                        manager, p, "  simRobot "))
                  : newRequestStep<TRQS2_CallAnonymously>(resource, table, "anonymous call",
                                                          createGUID(), nullptr, "PROCSIM", false,
                                                          manager, p, "  simRobot ");
    SCOPED_TRACE(step->ClassName());
    // The name was passed with blanks around it and comes back trimmed.
    EXPECT_EQ(step->getSimulatorName(), "simRobot");
    EXPECT_EQ(step->getInitiatorResourceID(), "worker-7");
    IPtr<ISimulateAProceduralCallParms> got;
    step->getProceduralCallParms(got);
    EXPECT_EQ(got, p);
    // Creation does not start the countdown, although the record already holds 4 seconds.
    EXPECT_FALSE(step->isTimeOutCountingDown());

    // getComponentName() lets the abstract error through as it is. In execute() and
    // processResults() the same error arrives wrapped, so there the original text has to be
    // fetched through detailsOf().
    EXPECT_EQ(raisedMessage<EAbstractError>([&] { step->getComponentName(); }), "Abstract Error");
    EXPECT_EQ(detailsOf(raisedMessage([&] { step->execute(nullptr); }))->getOrgExceptMsg(),
              "Abstract Error");
    EXPECT_EQ(step->getRemainingSeconds(), 4);  // execute started the record's countdown first
    IPtr<IPostMessageUserData> result(new TPostMessageUserData("answer"));
    EXPECT_EQ(detailsOf(raisedMessage([&] {
                rrm(step.get())->processResults(result);
              }))->getOrgExceptMsg(),
              "Abstract Error");
    // The step remembers that an operation failed, even though the exception also reached the
    // caller.
    EXPECT_TRUE(step->getExceptionOccurred());
  }
  // A failure too is an abstract operation.
  auto step = newRequestStep<TRQS2_CallAnonymously>(resource, table, "anonymous call", createGUID(),
                                                    nullptr, "PROCSIM", false, manager, parms(),
                                                    "simRobot");
  // Done on a fresh step, since those in the loop have already recorded an exception.
  EXPECT_EQ(detailsOf(raisedMessage([&] {
              rrm(step.get())->processFailure(IPtr<IErrorObject>(new TErrorObject("x")));
            }))->getOrgExceptMsg(),
            "Abstract Error");
}

// A generic step has one method for results and failures, told apart by a flag, and its countdown
// runs as soon as it is created, with no execute call.
TEST_F(RequestStepKindsTest, AGenericStepCountsFromCreationAndCallsItsMethodForBothOutcomes) {
  Strings calls;
  TRQS_GenericProc method = [&](const IPtr<IRequestStep>& s, const IPtr<IPostMessageUserData>& intf,
                                bool isFailure) {
    // Writes the description, the outcome and the name, so one list shows which step was called,
    // in which way and with what.
    calls.push_back(s->getDescription() + (isFailure ? " failure " : " result ") + intf->getName());
  };
  IPtr<IRequestStep> ticking = createGenericRequestStep(resource, table, "five", 5, "GENERIC",
                                                        false, nullptr, manager, method);
  // Joins the chainlet that the first step received when it was created with none. Without a
  // time-out it serves as the silent counterpart.
  IPtr<IRequestStep> silent =
      createGenericRequestStep(resource, table, "zero", NO_TIME_OUT, "GENERIC", false,
                               ticking->getChainlet(), manager, method);
  EXPECT_TRUE(ticking->isTimeOutCountingDown());
  EXPECT_EQ(ticking->getRemainingSeconds(), 5);
  EXPECT_EQ(silent->getChainlet(), ticking->getChainlet());
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(ticking->getRequestID().size(), 38u);  // a braced GUID
  int silentTicks = 0;
  // A handler is attached although no tick is expected; without it, a countdown that ran by
  // mistake would go unnoticed.
  silent->setOnTimerNotify([&](const IPtr<IRequestStep>&, int32_t, int32_t,
                               IPtr<IPostMessageUserData>&,
                               TRR_NotificationType&) { ++silentTicks; });
  // Three seconds of the test clock: 5 - 3 leaves 2 for the ticking step, and the other one has
  // still not counted.
  clock_->advance(3000);
  EXPECT_EQ(ticking->getRemainingSeconds(), 2);
  EXPECT_EQ(silentTicks, 0);
  EXPECT_FALSE(silent->isTimeOutCountingDown());

  IPtr<IPostMessageUserData> answer(new TPostMessageUserData("answer"));
  EXPECT_TRUE(rrm(ticking.get())->processResults(answer));
  IPtr<IErrorObject> error(new TErrorObject("lost"));
  rrm(silent.get())->processFailure(error);
  // The method ran once per step: with the flag false for the result, and true for the failure.
  // The name of the error is read from the object instead of being spelled out.
  EXPECT_EQ(calls, (Strings{"five result answer", "zero failure " + error->getName()}));
}

// The setter accepts any interface, so whether the object is a manager is decided when it is
// fetched. getGlobalSkypeRRM() raises a different message for "not set" and for "wrong type",
// whereas findGlobalSkypeRRM() returns null for both.
TEST_F(RequestStepKindsTest, TheGlobalSkypeManagerMustBeSetAndBeAManager) {
  EXPECT_EQ(raisedMessage([] { getGlobalSkypeRRM(); }),
            "(getGlobalSkypeRRM)  The global Skype request result manager interface object is "
            "unassigned.");
  EXPECT_FALSE(findGlobalSkypeRRM());
  // An object that is set but lacks the manager interface, to reach the second message.
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(new TPostMessageUserData("not a manager")));
  EXPECT_EQ(raisedMessage([] { getGlobalSkypeRRM(); }),
            "(getGlobalSkypeRRM)  The global Skype request result manager interface object is not "
            "an IManageRequestSteps object.");
  EXPECT_FALSE(findGlobalSkypeRRM());
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(manager.get()));
  // The cast selects the manager interface of the fake, so that two addresses of the same
  // interface are compared.
  EXPECT_EQ(getGlobalSkypeRRM().get(), static_cast<IManageRequestSteps*>(manager.get()));
  EXPECT_EQ(findGlobalSkypeRRM(), getGlobalSkypeRRM());
  setGlobalSkypeRequestStepManager(nullptr);
  EXPECT_FALSE(getGlobalSkypeRequestStepManager());
}

// What a form that goes lets go of: its own manager only, never one handed down after it.
TEST_F(RequestStepKindsTest, LettingGoOfTheGlobalSkypeManagerTouchesOnlyThatOne) {
  const IPtr<IInterface> own(manager.get());
  // This need not be a real manager: it serves as an object that differs from the one that is set.
  const IPtr<IInterface> other(new TPostMessageUserData("another manager"));
  setGlobalSkypeRequestStepManager(own);
  forgetGlobalSkypeRequestStepManager(other);
  EXPECT_EQ(getGlobalSkypeRequestStepManager().get(), own.get());
  // Null does not mean "forget whatever is there"; the manager that is set stays.
  forgetGlobalSkypeRequestStepManager(nullptr);
  EXPECT_EQ(getGlobalSkypeRequestStepManager().get(), own.get());
  forgetGlobalSkypeRequestStepManager(own);
  EXPECT_FALSE(getGlobalSkypeRequestStepManager());
}

// The constants are pinned by their text, so changing one fails here even if the code using it
// still compiles.
TEST_F(RequestStepKindsTest, SharedNamesAndTheFinishedCallCheck) {
  EXPECT_STREQ(PROCSIM_SHUTTING_DOWN, "PROCSIM_SHUTTING_DOWN");
  EXPECT_STREQ(PROCSIM_SHUTTING_DOWN_MESSAGE, "The procedural call simulator is shutting down");
  EXPECT_STREQ(TARGET_PROCSIM_OBJ, "TARGET_PROCSIM_OBJ");
  TObject sender;
  // The sender lives on the stack and outlasts the temporary object that is given its address.
  EXPECT_TRUE(isFinishedMySimulatedProceduralCall(
      IPtr<IInterface>(new TFinishedMySimulatedProceduralCall(&sender))));
  // Another message object is not mistaken for the finished notice, and null is answered with
  // false instead of an error.
  EXPECT_FALSE(
      isFinishedMySimulatedProceduralCall(IPtr<IInterface>(new TPostMessageUserData("x"))));
  EXPECT_FALSE(isFinishedMySimulatedProceduralCall(nullptr));
}

}  // namespace
