// The Skype component: which notification fires which event, what goes to its debug frame, and
// its one subscription. The notifications come through the comm manager from the fake client
// (a real parse of each text), or are posted to the component's window where the comm manager
// never sends such a thing.
#include "skype/skype_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "foundation/logs/frame_message_norm_diag_error.h"
#include "foundation/messaging/posted_objects.h"
#include "rtl/sysutils.h"
#include "skype/skype_events.h"
#include "skype/support/comm_manager_fixture.h"
#include "skype/support/memo_lines.h"

namespace skypetest {
namespace {

// Builds a component and its debug frame on top of the comm manager fixture. Handlers bound to the
// component append a short text to fired_, so comparing that list checks which events came, how
// often and in what order. A test feeds the component through receive(), which takes the path of a
// real notification, or through post(), which puts an object straight into its window's queue.
class SkypeComponentTest : public CommManagerTest {
 protected:
  // The order matters: loop errors are collected before the base fixture starts, and the handlers
  // are bound and the component subscribed before attach(), so the whole attachment passes through
  // a complete component.
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors_, &loopErrorsLock_);
    CommManagerTest::SetUp();
    frame_ = std::make_unique<TframeMessageNormDiagError>(nullptr);
    component_ = std::make_unique<TSkypeComponent>(nullptr);
    component_->SetName("SkypeComponentUnderTest");
    component_->setNormDiagDebugFrame(frame_.get());
    bindEveryEvent();
    component_->subscribeToSkypeCommManager();
    attach();
    // Attaching leaves posted messages behind. They are handled here and their traces cleared,
    // otherwise they would turn up in the first check of the test.
    settle();
    fired_.clear();
    frame_->clearAllLogs();
  }
  // Takes things down in reverse: the component goes while the frame and the comm manager it was
  // given still exist. Collecting stops last, because the collector writes to a list and a lock
  // that are members of this fixture.
  void TearDown() override {
    component_.reset();
    frame_.reset();
    CommManagerTest::TearDown();
    hubtest::stopCollectingLoopErrors();
  }

  // The handlers capture this and a plain pointer to the name, which works because the names are
  // string literals. The local attach hides the fixture's method of that name inside this method.
  void bindEveryEvent() {
    TSkypeComponent& c = *component_;
    auto attach = [this](const char* name) {
      return [this, name](TSkypeComponent*) { fired_.push_back(name); };
    };
    c.vsi_OnSkypeAPIAttachSuccess = attach("attached");
    c.vsi_OnSkypeAPIPendingAuthorization = attach("pending");
    c.vsi_OnSkypeAPIAttachmentRefused = attach("refused");
    c.vsi_OnSkypeAPINotAvailable = attach("not available");
    c.vsi_OnSkypeAPIAvailable = attach("available");
    // The call ID becomes part of the entry, so a handler given the wrong call fails the
    // comparison too: "ringing" for call 5 gives "ringing 5".
    auto call = [this](const char* name) {
      return [this, name](TSkypeComponent*, const IPtr<ISKD_CallStatus>& status) {
        fired_.push_back(std::string(name) + " " + IntToStr(status->getCallStatus().callID));
        return true;
      };
    };
    c.vsi_OnCallIsRinging = call("ringing");
    c.vsi_OnCallInProgress = call("in progress");
    c.vsi_OnCallIsFinished = call("finished");
    c.vsi_OnVideoHasStarted = [this](TSkypeComponent*, const IPtr<ISKD_CallVideoStatus>& video) {
      fired_.push_back("video " + IntToStr(video->getCallVideoStatus().callID));
      return true;
    };
    c.vsi_OnChatMessageIDReceived = [this](TSkypeComponent*,
                                           const IPtr<ISKD_ChatMsgIDReceivedNotify>& notify) {
      fired_.push_back("chat message " + notify->getChatMessageID());
      return true;
    };
    c.vsi_OnChatMsgBodyReceived = [this](TSkypeComponent*, const IPtr<ISKD_ChatMessageBody>& b) {
      fired_.push_back("chat body " + b->getChatMessageBody().body);
      return true;
    };
    c.vsi_OnIncomingCallIsReady = [this](TSkypeComponent*,
                                         const IPtr<ISkypeIncomingCallIsReady>& ready) {
      fired_.push_back("incoming ready " + IntToStr(ready->getSkypeCall().callID));
      return true;
    };
    c.vsi_OnAP2APStreamIsReady = [this](TSkypeComponent*,
                                        const IPtr<ISkypeCallEnvironmentIsReady>& ready) {
      fired_.push_back("stream ready " + IntToStr(ready->getSkypeCall().callID));
      return true;
    };
  }

  // Posts the object as an interface and runs the loop until it is handled, so a caller can check
  // results at once. The handler runs inside the message loop, so what it raises does not reach
  // the test as an exception but is found in loopErrors().
  void post(UINT message, IPostMessageUserData* obj) {
    PostMessageWithUserDataIntf(component_->getWindowHandle(), message, POSTED_WPARAM_INTERFACE,
                                obj);
    settle();
  }
  // Copies the list under its lock, so a comparison works on a snapshot that a later error cannot
  // change.
  std::vector<std::string> loopErrors() {
    std::lock_guard hold(loopErrorsLock_);
    return loopErrors_;
  }

  std::unique_ptr<TframeMessageNormDiagError> frame_;
  std::unique_ptr<TSkypeComponent> component_;
  // One entry for each handler call, in the order of the calls.
  std::vector<std::string> fired_;
  // Shared with the error collector; tests read it through loopErrors(), which takes
  // loopErrorsLock_.
  std::vector<std::string> loopErrors_;
  std::mutex loopErrorsLock_;
};

// An empty list means that no event may fire. In "CHATMESSAGE 81 BODY RECEIVED" the word RECEIVED
// is the text of the message and not its status, so it must not count as a received message.
TEST_F(SkypeComponentTest, EachNotificationFiresItsEvent) {
  const struct {
    const char* text;
    std::vector<std::string> fired;
  } cases[] = {
      {"CALL 5 STATUS RINGING", {"ringing 5"}},
      {"CALL 5 STATUS INPROGRESS", {"in progress 5"}},
      // The reply to an answer command is not the call going on.
      {"#cmd-1 CALL 5 STATUS INPROGRESS", {}},
      {"CALL 5 STATUS FINISHED", {"finished 5"}},
      {"CALL 5 STATUS ROUTING", {}},
      // The word the parser stores for a video that starts.
      {"CALL 6 VIDEO_SEND_STATUS STARTING", {"video 6"}},
      {"CALL 6 VIDEO_SEND_STATUS RUNNING", {}},
      {"CHATMESSAGE 77 STATUS RECEIVED", {"chat message 77"}},
      {"CHATMESSAGE 78 STATUS SENT", {"chat message 78"}},
      {"CHATMESSAGE 79 STATUS READ", {}},
      {"#cmd-2 CHATMESSAGE 80 STATUS RECEIVED", {}},
      {"CHATMESSAGE 81 BODY RECEIVED", {}},
  };
  for (const auto& c : cases) {
    fired_.clear();
    receive(c.text);
    EXPECT_EQ(fired_, c.fired) << c.text;
  }
  // Notifications without an event are passed over quietly, not reported as errors.
  EXPECT_TRUE(loopErrors().empty());
}

// The statuses are posted directly, so the fake client need not go through each of them. One
// status must give exactly one event and one diagnostic line.
TEST_F(SkypeComponentTest, EachAttachStatusFiresItsEventAfterItsLine) {
  const struct {
    int32_t status;
    const char* fired;
  } cases[] = {
      {SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION, "pending"},
      {SKYPECONTROLAPI_ATTACH_REFUSED, "refused"},
      {SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE, "not available"},
      {SKYPECONTROLAPI_ATTACH_API_AVAILABLE, "available"},
      {SKYPECONTROLAPI_ATTACH_SUCCESS, "attached"},
  };
  for (const auto& c : cases) {
    fired_.clear();
    frame_->clearAllLogs();
    post(WM_SKYPE_EVENT,
         new TSkypeEvent(IPtr<ISkypeData>(new TSkypeAPIAttachMessage(c.status)), TSkypeCall()));
    EXPECT_EQ(fired_, std::vector<std::string>{c.fired}) << c.status;
    EXPECT_EQ(memoLines(frame_->memoDiagnosticMessages),
              std::vector<std::string>{skypeAttachStatusToText(c.status)})
        << c.status;
  }
  EXPECT_TRUE(loopErrors().empty());
}

// A refusal is not skipped when its handler is missing: it becomes an error in the loop. The
// diagnostic line must be there all the same, so it has to be written before the raise.
TEST_F(SkypeComponentTest, ARefusalWithoutItsHandlerRaisesAfterItsLine) {
  component_->vsi_OnSkypeAPIAttachmentRefused = nullptr;
  post(WM_SKYPE_EVENT,
       new TSkypeEvent(IPtr<ISkypeData>(new TSkypeAPIAttachMessage(SKYPECONTROLAPI_ATTACH_REFUSED)),
                       TSkypeCall()));
  EXPECT_EQ(memoLines(frame_->memoDiagnosticMessages),
            std::vector<std::string>{skypeAttachStatusToText(SKYPECONTROLAPI_ATTACH_REFUSED)});
  EXPECT_EQ(loopErrors(), std::vector<std::string>{"(TSkypeComponent.WMHandleSkypeEvents)\r\n --> "
                                                   "Skype API attachment request refused."});
}

// An unknown status and, for two message numbers, an object of the wrong interface. Each gives one
// error naming the method that refused it, in the order of the posts, and a refused object does
// not keep the next one from being handled.
TEST_F(SkypeComponentTest, WhatTheComponentRefuses) {
  post(WM_SKYPE_EVENT,
       new TSkypeEvent(IPtr<ISkypeData>(new TSkypeAPIAttachMessage(99)), TSkypeCall()));
  post(WM_SKYPE_EVENT, new TSkypeSkypeCommManagerMessage("not an event", false));
  post(WM_SKYPE_COMM_MANAGER_MESSAGE,
       new TSkypeEvent(IPtr<ISkypeData>(new TSkypeAPIAttachMessage(0)), TSkypeCall()));
  EXPECT_EQ(loopErrors(),
            (std::vector<std::string>{
                "(TSkypeComponent.WMHandleSkypeEvents) Invalid Skype API attachment message: 99",
                "(TSkypeComponent.WMHandleSkypeEvents) Received interface object is not of type "
                "ISkypeEvent.",
                "(TSkypeComponent.WMHandleSkypeCommManagerMessage) Received interface object is "
                "not of type ISkypeCommManagerMessage."}));
  EXPECT_TRUE(fired_.empty());
}

TEST_F(SkypeComponentTest, TheReadyEventsAndAChatBodyFireTheirEvents) {
  TSkypeCall call;
  call.callID = 12;
  TSKDRec_ChatMessageBody body;
  // Bytes of 0x80 and above have to reach the handler unchanged.
  body.body = "caf\xe9 \x80";
  manager_->notifySubscribers("test", IPtr<ISkypeEvent>(new TSkypeIncomingCallIsReady(call)));
  manager_->notifySubscribers("test", IPtr<ISkypeEvent>(new TSkypeCallEnvironmentIsReady(call)));
  manager_->notifySubscribers(
      "test", IPtr<ISkypeEvent>(
                  new TSkypeEvent(IPtr<ISkypeData>(new TSKD_ChatMessageBody(body)), TSkypeCall())));
  // One settle after three notifications, so the comparison also checks that they are handled in
  // the order they were sent.
  settle();
  EXPECT_EQ(fired_, (std::vector<std::string>{"incoming ready 12", "stream ready 12",
                                              "chat body caf\xe9 \x80"}));
}

TEST_F(SkypeComponentTest, CommManagerLinesGoToTheTabOfTheirKind) {
  manager_->postLogNormal("normal \x80");
  manager_->postLogDiagnostic("diagnostic \xfc");
  manager_->postLogError("error \xe9");
  settle();
  // The comm manager puts a prefix ending in "] - " before the text, so these checks look for a
  // part of the line and not for the whole.
  EXPECT_TRUE(memoHasLineContaining(frame_->memoMessages, "] - normal \x80"));
  EXPECT_FALSE(memoHasLineContaining(frame_->memoMessages, "diagnostic"));
  EXPECT_TRUE(memoHasLineContaining(frame_->memoDiagnosticMessages, "] - diagnostic \xfc"));
  // An error line stays off the diagnostic tab, unlike a failed send result, which is written to
  // both.
  EXPECT_FALSE(memoHasLineContaining(frame_->memoDiagnosticMessages, "error \xe9"));
  EXPECT_TRUE(memoHasLineContaining(frame_->memoErrorMessages, "] - error \xe9"));
}

// The flag passed with the text marks the failure. These lines appear exactly as given, without a
// prefix.
TEST_F(SkypeComponentTest, SendResultsGoToTheDiagnosticTabAndFailuresAlsoToTheErrors) {
  post(WM_SKYPE_SEND_COMMAND_RESULT, new TSkypeAPISendCommandResult("(x) SUCCEEDED: one", true));
  post(WM_SKYPE_SEND_COMMAND_RESULT, new TSkypeAPISendCommandResult("(x) FAILED: two", false));
  EXPECT_EQ(memoLines(frame_->memoDiagnosticMessages),
            (std::vector<std::string>{"(x) SUCCEEDED: one", "(x) FAILED: two"}));
  EXPECT_EQ(memoLines(frame_->memoErrorMessages), std::vector<std::string>{"(x) FAILED: two"});
}

TEST_F(SkypeComponentTest, WithoutADebugFrameNothingIsWritten) {
  // Written by the test itself, so that the later comparison shows the old content kept and
  // nothing added.
  frame_->addNormalMessage("before");
  component_->setNormDiagDebugFrame(nullptr);
  manager_->postLogNormal("not written");
  // The settle inside post() also handles the log line queued just before it.
  post(WM_SKYPE_SEND_COMMAND_RESULT, new TSkypeAPISendCommandResult("(x) FAILED: two", false));
  EXPECT_EQ(memoLines(frame_->memoMessages), std::vector<std::string>{"before"});
  EXPECT_TRUE(memoLines(frame_->memoErrorMessages).empty());
  EXPECT_TRUE(loopErrors().empty());
}

// The frame is destroyed while the component still refers to it. The component must drop its
// pointer by itself, or the next log line would go to a freed object.
TEST_F(SkypeComponentTest, AFreedDebugFrameIsForgotten) {
  frame_.reset();
  EXPECT_EQ(component_->vsi_NormDiagDebugFrame(), nullptr);
  manager_->postLogError("nowhere to go");
  settle();
  EXPECT_TRUE(loopErrors().empty());
}

// SetUp has subscribed already, so this is the second call. The window handle must be listed once;
// a double entry would also fire "ringing 9" twice.
TEST_F(SkypeComponentTest, SubscribingTwiceSubscribesOnce) {
  component_->subscribeToSkypeCommManager();
  int subscriptions = 0;
  for (const TSubscriberWinControl& s : manager_->getSubscriberForms().subscribers())
    subscriptions += s.windowHandle == component_->getWindowHandle();
  EXPECT_EQ(subscriptions, 1);
  fired_.clear();
  receive("CALL 9 STATUS RINGING");
  EXPECT_EQ(fired_, std::vector<std::string>{"ringing 9"});
}

// A call event without a handler is passed over without an error, unlike a refused attachment, and
// the events after it still fire.
TEST_F(SkypeComponentTest, AnUnassignedEventIsSkipped) {
  component_->vsi_OnCallIsRinging = nullptr;
  receive("CALL 9 STATUS RINGING");
  receive("CALL 9 STATUS FINISHED");
  EXPECT_EQ(fired_, std::vector<std::string>{"finished 9"});
  EXPECT_TRUE(loopErrors().empty());
}

}  // namespace
}  // namespace skypetest
