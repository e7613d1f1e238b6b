// The socket-based Rovio background components that forms hold without starting them: each
// member's socket-error report (its exception, error detail and texts), the start time-out and
// the errors queued for the start requester.
#include "robot/bg_rovio_socket_components.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/exception_classes.h"
#include "plat/messages.h"
#include "transport/tiny_sockets.h"

namespace {

// One row per component class, so each test can run the same steps through the base pointer that
// make returns. The strings are expected values, except name, which is also given to the component
// and comes back inside its error texts.
struct MemberCase {
  std::function<TBgRovioSocketComponent*()> make;
  const char* name;
  // Also the source of the class name in the refusal texts, where the leading "E" is replaced by
  // "T".
  const char* exceptionClass;
  const char* detailClass;
  const char* socketErrorText;
  const char* startTimeOutText;
};

// Both audio rows expect the same socket error text, so only the class names, component name and
// time-out text tell them apart. The "3 seconds" in the time-out texts must match the value the
// time-out test sets.
const MemberCase kMembers[] = {
    {[] { return new TBgRovioSendCommands(nullptr); }, "XXBgRovioSendCommands1_",
     "EBgRovioSendCommands", "TBgRovioSendCommandsErrorDetail",
     "Socket error occurred for background commands for Rovio component: ",
     "(TBgRovioSendCommands.ourOnTimerCompleted) The send-commands session did not start "
     "successfully in the allotted time: 3 seconds."},
    {[] { return new TBgRovioAudioOut(nullptr); }, "BgRovioAudioOut1", "EBgRovioAudioOut",
     "TBgRovioAudioOutErrorDetail",
     "Socket error occurred for background audio for Rovio component: ",
     "(TBgRovioAudioOut.ourOnTimerCompleted) The audio session did not start successfully in the "
     "allotted time: 3 seconds."},
    {[] { return new TBgRovioAudioIn(nullptr); }, "BgRovioAudioIn1", "EBgRovioAudioIn",
     "TBgRovioAudioInErrorDetail",
     "Socket error occurred for background audio for Rovio component: ",
     "(TBgRovioAudioIn.ourOnTimerCompleted) The audio session did not start successfully in the "
     "allotted time: 3 seconds."},
    {[] { return new TBgRovioVideo(nullptr); }, "BgRovioVideo1_", "EBgRovioVideo",
     "TBgRovioVideoErrorDetail", "Socket error occurred for background video for Rovio component: ",
     "(TBgRovioVideo.ourOnTimerCompleted) The video session did not start successfully in the "
     "allotted time: 3 seconds."},
};

class BgRovioComponentTest : public ::testing::Test {
 protected:
  // PM_REMOVE takes messages off the thread's queue without dispatching them, so anything a test
  // left posted can't run during the next one.
  void TearDown() override {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // The caller owns the component, and the captureless lambda converts to the function pointer
  // used as deleter. The name is set here because the expected error texts contain it.
  std::unique_ptr<TBgRovioSocketComponent, void (*)(TBgRovioSocketComponent*)> make(
      const MemberCase& c) {
    TBgRovioSocketComponent* member = c.make();
    member->SetName(c.name);
    return {member, [](TBgRovioSocketComponent* m) { delete m; }};
  }

  // The fixture is built anew for each test, so each starts from the same time and moves it only
  // through advance.
  hubtest::VirtualTime time_{46000.0};
};

TEST_F(BgRovioComponentTest, ASocketErrorIsRaisedAsTheMembersOwnExceptionWithItsDetail) {
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.name);
    auto member = make(c);
    std::vector<std::string> handled;
    // The handler runs before anything is thrown and sees the plain message, without the details
    // block that the thrown exception adds.
    member->OnBgException = [&](TObject* sender, bool background, Exception* E, bool& raise) {
      EXPECT_EQ(sender, member.get());
      EXPECT_FALSE(background);
      EXPECT_TRUE(raise);  // preset
      handled.push_back(E->Message);
    };
    EConnectionDropped dropped("The robot went away \x80");
    try {
      member->raiseSocketError("OnSessionClosed", &dropped);
      // Reached only if the call returns, which would otherwise let the test pass with the checks
      // in the catch block skipped.
      ADD_FAILURE() << "nothing raised";
    } catch (const EBgRovioSocketComponent& E) {
      // The catch takes the common base class, so the member's own exception class has to be
      // checked by name.
      EXPECT_EQ(E.ClassName(), c.exceptionClass);
      EXPECT_EQ(E.Message, std::string("The robot went away \x80") +
                               "\r\nDetails:\r\nComponent name: " + c.name +
                               "\r\nSocket error code: 0\r\nSocket error message: (none)"
                               "\r\nSocket event name: OnSessionClosed");
      // The error object describes the original exception, hence EConnectionDropped here and not
      // the member's class that carries it.
      const IPtr<IErrorObject>& error = E.getErrorObject();
      ASSERT_TRUE(error);
      std::string text;
      error->getErrorType(text);
      EXPECT_EQ(text, "GENERAL_CONNECTION");
      error->getExceptionClassName(text);
      EXPECT_EQ(text, "EConnectionDropped");
      EXPECT_FALSE(error->isTimeOut());
      auto* detail = dynamic_cast<TBgRovioSocketErrorDetail*>(error->getErrorDetailObject());
      ASSERT_NE(detail, nullptr);
      EXPECT_EQ(detail->ClassName(), c.detailClass);
      EXPECT_EQ(detail->getName(), std::string(c.socketErrorText) + c.name +
                                       "\r\n\r\nException class name and error message: "
                                       "EConnectionDropped: The robot went away \x80");
    }
    // Comparing the whole vector also proves that the handler ran exactly once.
    EXPECT_EQ(handled, std::vector<std::string>{"The robot went away \x80"});
  }
}

TEST_F(BgRovioComponentTest, AHandlerThatClearsTheFlagKeepsTheErrorFromBeingRaised) {
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.name);
    auto member = make(c);
    member->OnBgException = [](TObject*, bool, Exception*, bool& raise) { raise = false; };
    Exception E("handled");
    EXPECT_EQ(raisedMessage([&] { member->raiseSocketError("OnDataAvailable", &E); }),
              "<no exception>");
    // Dropping the first letter turns "EBgRovioVideo" into "BgRovioVideo", and the "T" added below
    // gives "TBgRovioVideo".
    const std::string className = std::string(c.exceptionClass).substr(1);
    // The handler that clears the flag is still installed, yet this raises: a null exception is
    // refused whatever the handler would decide.
    EXPECT_EQ(raisedMessage([&] { member->raiseSocketError("x", nullptr); }),
              "(T" + className + ".raiseSocketError) The exception object is unassigned.");
  }
}

TEST_F(BgRovioComponentTest, TheStartTimeOutClosesAndReportsWithTheMembersText) {
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.name);
    auto member = make(c);
    member->setTimeOutSeconds(3);
    std::vector<std::string> handled;
    bool timeOut = false;
    member->OnBgException = [&](TObject*, bool, Exception* E, bool& raise) {
      handled.push_back(E->Message);
      timeOut = E->InheritsFromName("ETimeOut");
      raise = false;
    };
    // Starting the manager directly exercises the time-out without a session being started.
    member->timeOutManager()->start();
    time_->advance(2000);
    EXPECT_TRUE(handled.empty());
    // The steps are in milliseconds: 2000 stays under the 3 second limit, and 3000 more makes
    // 5000, which passes it. The single entry expected below shows that the time-out is reported
    // once.
    time_->advance(3000);
    EXPECT_TRUE(member->timeOutFired());
    EXPECT_EQ(handled, std::vector<std::string>{c.startTimeOutText});
    EXPECT_TRUE(timeOut);
  }
}

TEST_F(BgRovioComponentTest, AQueuedErrorReachesTheStartRequesterOnTheMainThread) {
  // Declared before the requester because its callback holds a reference to this vector, which
  // must outlive it.
  std::vector<std::string> got;
  IPtr<ITinySocketEasyInterface_direct> requester;
  // The call fills requester with an object built from these callbacks. Only the error callback
  // records anything, and the rest are empty because this test checks error delivery alone.
  newTinySocketEasyInterface_direct(
      "requester", "TTestRequester", requester, [](std::string& id) { id.clear(); },
      [&](const IPtr<IErrorObject>& e, bool) {
        std::string text;
        e->getErrorMessage(text);
        got.push_back(text);
      },
      [](const std::string&) {}, [](const IPtr<IAssociativeArray>&) {},
      [](const IPtr<ICustomCommandJob>&) {});
  for (const MemberCase& c : kMembers) {
    SCOPED_TRACE(c.name);
    got.clear();
    auto member = make(c);
    const std::string className = std::string(c.exceptionClass).substr(1);
    EXPECT_EQ(raisedMessage([&] { member->sendErrorToRemoteClient(nullptr); }),
              "(T" + className + ".sendErrorToRemoteClient) The error object is unassigned.");
    // Without a start requester a queued error goes nowhere.
    member->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject("lost")));
    // Pumping before the requester is set uses up the "lost" error while there is nobody to
    // receive it. Left in the queue, it could be delivered with the next one and spoil the
    // comparison below.
    hubtest::pumpUntilIdle();
    member->setStartRequester(requester);
    member->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject("no video")));
    // Still empty at this point, since sendErrorToRemoteClient only queues; delivery happens when
    // the main thread pumps its messages.
    EXPECT_TRUE(got.empty());
    hubtest::pumpUntilIdle();
    EXPECT_EQ(got, std::vector<std::string>{"no video"});
    // Shutting down also lets go of the start requester, which all members in this loop share.
    member->shutdown();
    EXPECT_FALSE(member->startRequester());
  }
}

TEST_F(BgRovioComponentTest, TheAudioMembersDoNotStreamWithoutAWorker) {
  TBgRovioAudioOut out(nullptr);
  TBgRovioAudioIn in(nullptr);
  EXPECT_FALSE(out.isAudioStreaming());
  EXPECT_FALSE(in.isAudioStreaming());
}

}  // namespace
