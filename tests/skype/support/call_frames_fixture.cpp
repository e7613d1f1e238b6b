#include "skype/support/call_frames_fixture.h"

#include "common/real_time.h"
#include "foundation/settings/command_line_args.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "rtl/variant.h"
#include "skype/skype_link_ports.h"
#include "transport/simple_results.h"

namespace skypetest {

// A null error object still adds an answer: an error with empty text and no timeout, so the count
// of answers stays right.
void TRecordingRequester::sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject, bool) {
  Answer a;
  a.isError = true;
  if (errorObject) {
    errorObject->getErrorMessage(a.text);
    a.isTimeOut = errorObject->isTimeOut();
  }
  answers.push_back(a);
}

void TRecordingRequester::sendMessageToRemoteClient(const std::string& message) {
  answers.push_back(Answer{false, message, false});
}

// The result must not be null. Only its user message variable is kept, converted to a string.
void TRecordingRequester::sendSimpleResult(const IPtr<IAssociativeArray>& result) {
  Variant v;
  result->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
  answers.push_back(Answer{false, VarToStr(v), false});
}

void TRecordingRequester::sendBroadcastResult(const IPtr<IAssociativeArray>& result) {
  sendSimpleResult(result);
}

void CallFramesTest::SetUp() {
  StandinLinkTest::SetUp();
  log_ = std::make_unique<LinkRecorder>();
  setSkypeLinkServices(newSkypeLinkServices());
  rrm_ = new TframeRequestResultManager(nullptr, "frameRRM");
  // The cast picks the IManageRequestSteps side of the object as the interface handed over.
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(static_cast<IManageRequestSteps*>(rrm_)));
  requester_ = IPtr<TRecordingRequester>(new TRecordingRequester());
}

void CallFramesTest::TearDown() {
  // A plain pointer to the global comm manager, dropped before that manager is finalized.
  manager_ = nullptr;
  finalizeGlobalSkypeCommManager();
  // Advancing by 0 gives pending work its turns without moving virtual time.
  for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  setGlobalSkypeRequestStepManager(nullptr);
  // Steps a test left behind (a monitor whose frame went) leave the process-wide table.
  const IPtr<IRequestTable> table = getGlobalRequestTable();
  for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
  // Freed only after the comm manager is finalized and the global step manager cleared, since both
  // were given this object.
  rrm_->Free();
  rrm_ = nullptr;
  setSkypeLinkServices(nullptr);
  bobProgram_.reset();
  log_.reset();
  requester_.reset();
  StandinLinkTest::TearDown();
}

void CallFramesTest::startAlice(std::vector<std::string> options) {
  alice_ = &startStandin("alice", std::move(options));
  setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=alice"});
  makeLinkedManager();
  ASSERT_TRUE(attachTo(*alice_));
  std::string sent;
  manager_->createSkypeApplication("voxhub", "", sent);
  // The application counts as created once its command comes back as an event, not when the call
  // returns.
  ASSERT_TRUE(waitFor([&] { return eventsWithSource("CREATE APPLICATION voxhub") > 0; }));
}

void CallFramesTest::makeLinkedManager() {
  initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(rrm_));
  manager_ = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  ASSERT_NE(manager_, nullptr);
  manager_->setRequestResultManager(IPtr<IManageRequestSteps>(rrm_));
  // The request result manager takes the Skype events (as the program's Skype forms subscribe
  // it), not the send results.
  manager_->getSubscriberForms().subscribe(rrm_->getWindowHandle(), "rrm",
                                           int32_t(WM_SKYPE_EVENT));
  manager_->getSubscriberForms().subscribe(recorder_->window(), "recorder",
                                           WM_SUBSCRIBE_ALL_MESSAGES);
  ASSERT_TRUE(waitFor([&] { return manager_->getReceiveWindow() != 0; }));
}

void CallFramesTest::startBob(std::vector<std::string> options, bool withApplication) {
  bob_ = &startStandin("bob", std::move(options));
  bobProgram_ = std::make_unique<standintest::ProgramWindow>();
  ASSERT_TRUE(bobProgram_->attachTo(bob_->apiWindow()));
  // Bob's first status text shows that the attach went through, so the command below is not sent
  // too early.
  ASSERT_NE(bobProgram_->waitTextStarting(bob_->apiWindow(), "USERSTATUS ONLINE"), "");
  if (!withApplication) return;
  ASSERT_EQ(bobProgram_->ask(bob_->apiWindow(), "CREATE APPLICATION voxhub"),
            "CREATE APPLICATION voxhub");
}

void CallFramesTest::addVirtualPartner(const std::string& name) {
  ASSERT_EQ(alice_->command("PEER name=" + name), "OK");
}

std::vector<std::string> CallFramesTest::bobTexts() const {
  return bobProgram_->texts(bob_->apiWindow());
}

// Cuts the 12 characters of the head off the reply: "ACTIVECALLS 17" gives "17", and the bare head
// gives an empty string. Several calls would come back as one string, unsplit.
std::string CallFramesTest::bobActiveCall() {
  const std::string calls = bobProgram_->ask(bob_->apiWindow(), "SEARCH ACTIVECALLS");
  const std::string head = "ACTIVECALLS ";
  EXPECT_EQ(calls.rfind(head, 0), 0u) << calls;
  return calls.size() > head.size() ? calls.substr(head.size()) : std::string();
}

// Matches by prefix, so a streams list counts whatever follows the word, an empty list included.
std::vector<std::string> CallFramesTest::streamsLists() const {
  std::vector<std::string> lists;
  for (const EventSeen& event : recorder_->events)
    if (event.source.rfind("APPLICATION voxhub STREAMS", 0) == 0) lists.push_back(event.source);
  return lists;
}

// Each round first waits in real time, then moves the virtual clock. With stepMs 1000 and 5 rounds
// it adds at most 5000 virtual ms, and a last, longer wait covers work started by the final step.
bool CallFramesTest::waitWhileAdvancing(const std::function<bool()>& condition, plat::Ticks stepMs,
                                        int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (waitFor(condition, 200)) return true;
    (*time_)->advance(stepMs);
  }
  return waitFor(condition, 2000);
}

// The handler keeps a reference to ends, so the vector must outlive the machine's last run. It
// replaces a completion handler set earlier. A failed run without an error object is recorded with
// empty text.
void CallFramesTest::recordRunEnds(TVSI_StateMachine* machine, std::vector<RunEnd>& ends) {
  machine->vsi_OnCompleted = [&ends](TObject*, bool failed, TStateMachineStepStatus,
                                     const IPtr<IPostMessageUserData>&,
                                     const IPtr<IErrorObject>& error) {
    RunEnd end;
    end.failed = failed;
    if (error) {
      error->getErrorMessage(end.error);
      end.isTimeOut = error->isTimeOut();
    }
    ends.push_back(end);
  };
}

// The whole message must be equal; use hasLogLineContaining for a part of it.
bool CallFramesTest::hasLogLine(const std::string& message) const {
  for (const LogLine& line : log_->logLines)
    if (line.message == message) return true;
  return false;
}

}  // namespace skypetest

namespace skypetest {

bool CallFramesTest::hasLogLineContaining(const std::string& part) const {
  for (const LogLine& line : log_->logLines)
    if (line.message.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace skypetest
