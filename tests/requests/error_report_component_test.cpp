// The error report component and the unhandled-exception record: a posted report runs the
// report handler and then the recover handler on the GUI thread; payloads that are no report
// raise before any handler; posting to another component raises before anything is posted.
#include "requests/error_report_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/support/parms_fakes.h"
#include "rtl/guid.h"
#include "vcl/application.h"

namespace {

using hubtest::pumpUntilIdle;

// Both handlers write to calls, so its order is the order they ran in. The report handler stores a
// note that the recover handler reads back, so "recover: noted" also proves that both were given
// the same record.
class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors raised while messages are pumped are gathered in caught, since they do not come back
    // to the code that posted the message.
    hubtest::collectLoopErrors(caught);
    component.SetName("errGlobal_");
    component.vsi_Report = [this](TObject* sender, const IPtr<IUnhandledException>& report) {
      EXPECT_EQ(sender, &component);
      std::string message;
      report->getErrorMessage(message);
      calls.push_back("report: " + message);
      report->setNote("noted");
      received = report;
    };
    component.vsi_Recover = [this](TObject*, const IPtr<IUnhandledException>& report) {
      std::string note;
      report->getNote(note);
      calls.push_back("recover: " + note);
    };
  }
  void TearDown() override {
    received.reset();
    // The collector fills a member of this fixture, so it must stop before the fixture is
    // destroyed.
    hubtest::stopCollectingLoopErrors();
  }
  bool nothingQueued() {
    MSG m;
    // PM_NOREMOVE leaves a found message in the queue, so looking does not change what a later
    // pump runs.
    return !PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  }

  hubtest::VirtualTime clock_;
  TErrorReportRecoverComponent component{nullptr};
  std::vector<std::string> calls;
  std::vector<std::string> caught;
  IPtr<IUnhandledException> received;
};

TEST_F(ErrorReportTest, APostedReportRunsReportThenRecoverWithAFreshThreadSafeParameterRecord) {
  postUnhandledException("(TfrmMain.x) boom", &component, nullptr);
  EXPECT_TRUE(calls.empty());  // nothing runs before the GUI thread pumps
  pumpUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"report: (TfrmMain.x) boom", "recover: noted"}));
  EXPECT_TRUE(caught.empty());

  ASSERT_TRUE(received);
  EXPECT_EQ(received->getName(), "TUnhandledExcepion");
  EXPECT_EQ(received->getObjectInstance()->ClassName(), "TUnhandledExcepion");
  // The post gave no call parameters, so the record has made its own: a thread-safe record with a
  // 3000 ms lock time-out, the local resource ID and no manager.
  IPtr<IInterface> callParameters;
  received->getCallParameters(callParameters);
  IPtr<ISimulateAProceduralCallParms> parms;
  ASSERT_TRUE(Supports<ISimulateAProceduralCallParms>(callParameters, parms));
  // The interface alone does not show which class is behind it, so the cast checks for the
  // thread-safe one.
  auto* threadSafe = dynamic_cast<TSimulateAProceduralCallParms_threadsafe*>(parms.get());
  ASSERT_NE(threadSafe, nullptr);
  EXPECT_EQ(threadSafe->getLockTimeOutMs(), 3000);
  TExtendedResourceID id, local;
  parms->getExtendedResourceID(id);
  getLocalExtendedResourceID(local);
  EXPECT_TRUE(isSameExtendedResourceID(id, local));
  IPtr<IManageRequestSteps> manager;
  parms->getIntfManageRequestSteps(manager);
  EXPECT_FALSE(manager);
}

TEST_F(ErrorReportTest, GivenCallParametersAreKeptAndAMissingRecoverHandlerIsSkipped) {
  // An unset recover handler is passed over without an error, and the report handler still runs.
  component.vsi_Recover = nullptr;
  IPtr<parmstest::TCounted> given(new parmstest::TCounted);
  postUnhandledException("m", &component, given);
  pumpUntilIdle();
  EXPECT_EQ(calls, std::vector<std::string>{"report: m"});
  IPtr<IInterface> callParameters;
  received->getCallParameters(callParameters);
  // The same object comes back, not a wrapper or a default record. Both sides are compared as
  // IInterface pointers, because a cast between bases can change the address.
  EXPECT_EQ(callParameters.get(), static_cast<IInterface*>(given.get()));
  EXPECT_EQ(GUIDToString(IUnhandledException::IID), "{A5118B10-FFB4-463C-A2D1-40B3DDAB0172}");
}

TEST_F(ErrorReportTest, PostingToAComponentOfAnotherKindRaisesBeforeAnythingIsPosted) {
  TCustomControl other(nullptr);
  other.SetName("pnlStatus");
  // The control gets a real window, so the refusal comes from its kind and not from a missing
  // handle.
  other.HandleNeeded();
  const std::string prefix =
      "(postUnhandledException::1) The component passed to us is not an error reporting and "
      "recovery component.  Name: ";
  EXPECT_EQ(raisedMessage([&] { postUnhandledException("m", &other, nullptr); }),
            prefix + "pnlStatus");
  // A null component gets the same text, ending after "Name: " with nothing to name.
  EXPECT_EQ(raisedMessage([&] { postUnhandledException("m", nullptr, nullptr); }), prefix);
  // The queue is looked at before pumping, because pumping would remove a message posted by
  // mistake.
  EXPECT_TRUE(nothingQueued());
  pumpUntilIdle();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ErrorReportTest, APayloadThatIsNoReportRaisesAndNoHandlerRuns) {
  // Two bad payloads are posted: an object that is not an exception report, then a notification
  // that carries no object. They raise different texts, in the order of posting.
  IPtr<TPostMessageUserData> plain(new TPostMessageUserData("plain"));
  PostMessageWithUserDataIntf(component.Handle(), WM_UNHANDLED_EXCEPTION, POSTED_WPARAM_INTERFACE,
                              plain);
  PostMessage(component.Handle(), WM_UNHANDLED_EXCEPTION, POSTED_WPARAM_NOTIFICATION, 0);
  pumpUntilIdle();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(caught,
            (std::vector<std::string>{
                "(TErrorReportRecoverComponent.execute) The interface object is not an "
                "unhandled exception object.",
                "(TErrorReportRecoverComponent.execute) The interface object is unassigned."}));
  EXPECT_EQ(plain->RefCount(), 1);  // the message's reference was adopted and released
}

TEST_F(ErrorReportTest, AHandlerThatRaisesReachesTheApplicationAndTheRecordIsReleased) {
  // The record is made and posted here directly so that the test holds a reference and can count
  // the others afterwards.
  IPtr<IUnhandledException> record(
      new TUnhandledExcepion("m", IPtr<IInterface>(new parmstest::TCounted)));
  component.vsi_Report = [](TObject*, const IPtr<IUnhandledException>&) {
    throw Exception("(TfrmMain.errGlobal_Report) no display");
  };
  PostMessageWithUserDataIntf(component.Handle(), WM_UNHANDLED_EXCEPTION, POSTED_WPARAM_INTERFACE,
                              record);
  pumpUntilIdle();
  EXPECT_EQ(caught, std::vector<std::string>{"(TfrmMain.errGlobal_Report) no display"});
  EXPECT_TRUE(calls.empty());  // the recover handler did not run either
  // The count is read through the object's class, as the test holds it by interface.
  auto* object = dynamic_cast<TInterfacedObject*>(record.get());
  ASSERT_NE(object, nullptr);
  // The one reference left is the test's own: the message's reference was released although the
  // handler threw.
  EXPECT_EQ(object->RefCount(), 1);
}

}  // namespace
