// The result manager's main road: a step's request goes out with its request ID, the peer's
// answer reaches exactly that step, errors and disconnections fail whole chainlets, shut-down
// fails everything, and the protocol messages are answered by the manager itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/support_desktop/helper_process.h"
#include "plat/support_desktop/wire_text.h"
#include "requests/request_step_records.h"
#include "requests/support/rrm_manager_fixture.h"
#include "transport/pipe_vocabulary.h"
#include "transport/simple_results.h"
#include "vcl/clipboard.h"

namespace {

using hubtest::pumpUntilIdle;

using rrmtest::ManagerTest;

// The expected log texts and messages below are joined with this line end.
const std::string CRLF = "\r\n";

// An empty request ID leaves the field unset instead of setting it to "", which is how the
// protocol test builds a request that has no ID at all.
IPtr<IPipeMessageHeaderHelper> requestHeader(const std::string& requestID,
                                             const std::string& type) {
  IPtr<IPipeMessageHeaderHelper> h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  h->setPipeRequestType(type);
  if (!requestID.empty()) h->setPipeRequestID(requestID);
  return h;
}

// Builds an enciphered answer with one variable, x. The step it reaches is decided by the request
// ID alone, so a test can send several answers to one step and vary only x.
std::string simpleResultFrame(TJvVigenereCipher* cipher, const std::string& requestID, int x) {
  TDynamicNameVariantPairArray pairs{{"x", Variant(x), {}}};
  return encodePipeMessage_simpleResult(cipher, requestID, newSimpleResult(pairs));
}

bool resultsContain(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text of an error frame the peer got, and the request ID of the header it names.
struct ErrorFrame {
  std::string text;
  // Stays empty when the error frame carries no failed header, or when that header has no request
  // ID.
  std::string failedRequestID;
};
// Decodes in two stages: the header fields are split from the body first, then the body yields the
// error object and the header of the message that failed. The checks are EXPECT, not ASSERT,
// because a function that returns a value cannot use ASSERT. After a failed decode the caller
// therefore gets empty strings.
ErrorFrame readError(TJvVigenereCipher* cipher, const std::string& frame) {
  IPtr<IPipeMessageHeaderHelper> header;
  std::string body;
  EXPECT_TRUE(decodePipeMessage_headerfields(cipher, frame, header, body));
  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  IPtr<IPipeMessageHeaderHelper> failed;
  EXPECT_TRUE(decodeNewPipeMessageHeader(cipher, header, body, errorObject, errorText, failed));
  ErrorFrame out;
  if (errorObject) errorObject->getErrorMessage(out.text);
  if (failed && failed->hasPipeRequestID()) out.failedRequestID = failed->getPipeRequestID();
  return out;
}

// Both steps wait on the same peer, so only the request ID can tell them apart. The step's
// handling is already over when receive returns, which is why the events are checked without a
// further pump.
TEST_F(ManagerTest, ARequestGoesOutWithItsIDAndTheAnswerReachesOnlyThatStep) {
  auto a = newStep("{REQ-A}");
  auto b = newStep("{REQ-B}");
  const std::string request =
      encodePipeMessage(cipher.get(), requestHeader("{REQ-A}", "GENERIC"), "", false);
  ASSERT_TRUE(
      manager->getConnectionCollectionAdapter()->sendPipeMessageToRemoteClient(peerID, request));
  ASSERT_EQ(peerCarrier.frames.size(), 1u);
  EXPECT_EQ(sentHeader(0)->getPipeRequestID(), "{REQ-A}");

  receive(simpleResultFrame(cipher.get(), "{REQ-A}", 7));
  ASSERT_EQ(a->events.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test; the rest of the event text is left open.
  EXPECT_EQ(a->events[0].rfind("result", 0), 0u);
  EXPECT_EQ(a->events[1], "finalize 0");
  EXPECT_TRUE(b->events.empty());
  EXPECT_FALSE(listed("{REQ-A}"));  // a plain step is deleted once it took its result
  EXPECT_TRUE(listed("{REQ-B}"));
  EXPECT_TRUE(resultsContain(mainLog(), "[REQUEST STEP DELETION] request ID: {REQ-A}"));

  // The same answer once more, now that its step is gone. The manager writes an error to the main
  // log and raises nothing, so loopErrors stays empty and the old step object gets no third event.
  receive(simpleResultFrame(cipher.get(), "{REQ-A}", 8));
  EXPECT_TRUE(
      resultsContain(mainLog(),
                     "Error: (TframeRequestResultManager.processResult) Unable to find a Request "
                     "Step with the request ID: {REQ-A}" +
                         CRLF + "Extended resource ID: "));
  EXPECT_EQ(a->events.size(), 2u);
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(ManagerTest, AKeepAliveStepStaysAfterItsResult) {
  auto k = newStep("{REQ-K}", true);
  receive(simpleResultFrame(cipher.get(), "{REQ-K}", 1));
  receive(simpleResultFrame(cipher.get(), "{REQ-K}", 2));
  // Two events alone would also fit a plain step, which records one result and one finalize.
  // Together with the listing check below, the count shows two results and no deletion.
  EXPECT_EQ(k->events.size(), 2u);
  EXPECT_TRUE(listed("{REQ-K}"));
}

// The IDs are chosen so that creation order, byte order and the expected order all differ. "C-2"
// is created first, and by bytes "c-1" would come last because lower case sorts after upper case.
// The expected c-1, C-2, C-3 therefore means members fail in request ID order without regard to
// case.
TEST_F(ManagerTest, AnErrorFrameFailsTheWholeChainletInOrderAndDeletesEveryMember) {
  std::vector<std::string> failedInOrder;
  auto first = newStep("C-2");
  // Passing the first step's chainlet makes this step a member of it. It is also keep-alive, to
  // show that a failure deletes such a step too.
  auto second = newStep("c-1", true, first->getChainlet());
  auto third = newStep("C-3", false, first->getChainlet());
  // Each handler takes its step pointer by value, since the loop variable changes on every pass,
  // and shares the one list by reference so that the order across steps is recorded.
  for (auto* s : {first.get(), second.get(), third.get()})
    s->onProcessFailure = [&failedInOrder, s](const IPtr<IErrorObject>&) {
      failedInOrder.push_back(s->getRequestID());
    };
  IPtr<IPipeMessageErrorObject> error(
      new TPipeMessageErrorObject("the robot is gone", "GENERAL_ERROR", false));
  // The error names only C-2; the other two members must fail through the chainlet they share with
  // it.
  receive(encodePipeMessage_error(cipher.get(), error, requestHeader("C-2", "GENERIC")));
  EXPECT_EQ(failedInOrder, (std::vector<std::string>{"c-1", "C-2", "C-3"}));
  for (const char* id : {"c-1", "C-2", "C-3"}) EXPECT_FALSE(listed(id)) << id;
  EXPECT_TRUE(resultsContain(mainLog(), "PROPAGATING FAILURE: "));
  EXPECT_TRUE(loopErrors.empty());
}

TEST_F(ManagerTest, OneStepsFailingHandlerDoesNotStopTheOthers) {
  auto first = newStep("D-1");
  auto second = newStep("D-2", false, first->getChainlet());
  first->onProcessFailure = [](const IPtr<IErrorObject>&) { throw Exception("(D1) broke"); };
  // Asks for the exception to be raised again, so it leaves the step's own handling and the
  // manager has to contain it. Without that the test would not show that D-2 is still served after
  // D-1 broke.
  first->onException = [](const Exception&, bool& reRaise) { reRaise = true; };
  manager->failureNotification(false, IPtr<IRequestStep>(first.get()),
                               IPtr<IErrorObject>(new TErrorObject("cause")));
  EXPECT_TRUE(first->events.empty());  // posted, not handled inside the caller
  pumpUntilIdle();
  EXPECT_EQ(second->events.size(), 2u);  // failure, then finalize
  // A step whose failure handler throws is still deleted, just like its neighbour.
  EXPECT_FALSE(listed("D-1"));
  EXPECT_FALSE(listed("D-2"));
  EXPECT_TRUE(resultsContain(mainLog(), "(D1) broke"));
}

TEST_F(ManagerTest, ADisconnectFailsTheChainletsOfThatConnectionOnly) {
  std::vector<std::string> finished;
  TRRMEvents events(nullptr);
  // Records which connections the host is told about; the expected list holds PEER once, so a
  // second notice for the same connection would fail the test.
  events.OnConnectionFinished = [&](const TExtendedResourceID& id) {
    finished.push_back(id.resourceID);
  };
  // The manager is handed the address of a local object, so the pointer is taken back with nullptr
  // before the test ends.
  manager->setRRMEvents(&events);
  auto onPeer = newStep("{ON-PEER}", true);
  // Starts from the peer's own arguments and changes only the resource ID. Everything else being
  // equal, the step can survive only because the manager compares that ID.
  auto a = stepArgs("{ELSEWHERE}", peerID);
  a.resourceID.resourceID = "OTHER";
  auto elsewhere = rqstest::newTestStep(a);
  manager->connectionFinished(peerID);
  pumpUntilIdle();
  EXPECT_EQ(finished, std::vector<std::string>{"PEER"});
  ASSERT_FALSE(onPeer->events.empty());
  EXPECT_TRUE(
      resultsContain(onPeer->events[0],
                     "failure (TframeRequestResultManager.failChainletsByExtendedResourceID) The "
                     "resources with the following resource IDs have disconnected: PEER"));
  EXPECT_FALSE(listed("{ON-PEER}"));  // keep-alive steps go too
  EXPECT_TRUE(elsewhere->events.empty());
  EXPECT_TRUE(listed("{ELSEWHERE}"));
  manager->setRRMEvents(nullptr);
}

// Covers both halves of the shut-down: steps that exist are failed and deleted, keep-alive or not,
// and whatever arrives later is dropped in silence.
TEST_F(ManagerTest, ShutDownFailsEverythingAndThenIgnoresResultsWithoutALogLine) {
  auto plain = newStep("{S-1}");
  auto keep = newStep("{S-2}", true);
  // No pump follows, so the failures must have reached the steps by the time this call returns. An
  // ordinary failure notification is only posted and needs the message loop.
  manager->notifyShutdown();
  for (auto* s : {plain.get(), keep.get()}) {
    ASSERT_FALSE(s->events.empty()) << s->getRequestID();
    EXPECT_TRUE(resultsContain(s->events[0],
                               "(TframeRequestResultManager.globalFailureNotification) The host "
                               "application is shutting down."));
    EXPECT_FALSE(listed(s->getRequestID()));
  }
  // A step can still be created after the shut-down. It is the target of the three late deliveries
  // below: a received frame, a posted "finished" message and a failure by request ID.
  auto late = newStep("{S-3}");
  // Empties the log of the shut-down's own lines, so the count of zero at the end speaks only for
  // the late deliveries.
  manager->memoLog->Lines()->Clear();
  receive(simpleResultFrame(cipher.get(), "{S-3}", 1));
  PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_RRM_REQUEST_STEP_IS_FINISHED,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TRequestStepIsFinished("{S-3}")));
  manager->failureNotificationByRequestID(false, "{S-3}",
                                          IPtr<IErrorObject>(new TErrorObject("x")));
  pumpUntilIdle();
  EXPECT_TRUE(late->events.empty());
  // Still listed, because the posted "finished" message, which would otherwise delete the step, is
  // ignored as well.
  EXPECT_TRUE(listed("{S-3}"));
  EXPECT_EQ(manager->memoLog->Lines()->Count(), 0);
  EXPECT_TRUE(loopErrors.empty());
}

// One exception has two receivers: the peer gets it as an error frame, and the application's
// handler sees it through loopErrors. A change that swallows it after answering the peer would
// break the second half.
TEST_F(ManagerTest, AnExceptionInAReceivedFrameHandlerReachesThePeerAsAnErrorFrame) {
  auto step = newStep("{REQ-X}");
  step->onProcessResults = [](rqstest::TTestRequestStep&, const IPtr<IPostMessageUserData>&) {
    throw Exception("(handler) the result could not be used");
  };
  receive(simpleResultFrame(cipher.get(), "{REQ-X}", 1));
  ASSERT_EQ(peerCarrier.frames.size(), 1u);
  EXPECT_EQ(peerCarrier.calls[0], "peer pipe PEER");  // answered, not disconnected
  const ErrorFrame e = readError(cipher.get(), peerCarrier.frames[0]);
  // The error frame carries the header of the frame that caused it, so the peer can match the
  // failure to its own request ID.
  EXPECT_EQ(e.failedRequestID, "{REQ-X}");
  EXPECT_TRUE(resultsContain(e.text, "(handler) the result could not be used")) << e.text;
  ASSERT_EQ(loopErrors.size(), 1u);  // and it still reaches the application's handler
}

TEST_F(ManagerTest, ProtocolMessagesAreAnsweredByTheManager) {
  TRRMEvents events(nullptr);
  std::vector<std::string> requests;
  // The return value tells the manager whether the host handles the request. The ID is recorded
  // before the answer is given, so the list also shows requests that were turned down.
  events.OnRequestReceived = [&](const IPtr<INewPipeMessageFromDataLink>& m) {
    requests.push_back(m->getHeaderFields()->getPipeRequestID());
    return m->getHeaderFields()->getPipeRequestType() == "KNOWN";
  };
  manager->setRRMEvents(&events);

  // An identity request is answered with this program's identity; the connection stays.
  receive(encodePipeMessage_applicationIdentityRequest(cipher.get()));
  // Stops here if nothing was sent, since the next line indexes the first call.
  ASSERT_EQ(peerCarrier.calls.size(), 1u);
  EXPECT_EQ(peerCarrier.calls[0], "peer pipe PEER");
  std::string body;
  auto identity = sentHeader(0, &body);
  EXPECT_EQ(identity->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(identity->getPipeRequestType(), "APPLICATION_IDENTITY_REQUEST");

  // A heartbeat comes back with its request ID and an empty body.
  IPtr<IPipeMessageHeaderHelper> beat(new TPipeMessageHeaderHelper(true, 10, false));
  // The heartbeat is marked as a result, yet no step with its ID exists. It must be recognised by
  // its request type before any step is looked up, or it would end as an "Unable to find" error.
  beat->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  beat->setPipeRequestType(PIPE_REQUEST_TYPE_HEARTBEAT_CHECK);
  beat->setPipeRequestID("{BEAT-1}");
  receive(encodePipeMessage(cipher.get(), beat, "", false));
  auto echoed = sentHeader(1, &body);
  EXPECT_EQ(echoed->getPipeRequestID(), "{BEAT-1}");
  EXPECT_EQ(echoed->getPipeRequestType(), "HEARTBEAT_CHECK");
  // The body travels enciphered, so it is deciphered before it is compared with the empty text.
  EXPECT_EQ(decipherPipeText(cipher.get(), body), "");

  // A request without request ID is refused and the peer disconnected; the host hears nothing.
  receive(encodePipeMessage(cipher.get(), requestHeader("", "KNOWN"), "", false));
  EXPECT_EQ(peerCarrier.calls.back(), "peer error PEER close");
  EXPECT_EQ(readError(cipher.get(), peerCarrier.frames.back()).text,
            "Invalid request: Missing Request ID field.");
  // The log line names the sender by its program file and its temporary application ID, not by the
  // resource ID PEER.
  EXPECT_TRUE(resultsContain(peerCarrier.logTexts.back(),
                             "Request received without Request ID field from Remote Application: "
                             "(jobserver.exe:{PEER-TEMP-ID})"));
  // The missing ID is found before the host is asked, even though the type KNOWN is one its
  // handler would accept.
  EXPECT_TRUE(requests.empty());

  // A request the host does not handle is refused.
  receive(encodePipeMessage(cipher.get(), requestHeader("{R-1}", "STRANGE"), "", false));
  // This time the host was asked: its handler recorded {R-1} and returned false for the type
  // STRANGE, and that false leads to the refusal.
  EXPECT_EQ(requests, std::vector<std::string>{"{R-1}"});
  EXPECT_EQ(readError(cipher.get(), peerCarrier.frames.back()).text,
            "Invalid request: The request you sent is not one the server handles.");

  // A frame without message ID is answered and the peer stays connected.
  IPtr<IPipeMessageHeaderHelper> bare(new TPipeMessageHeaderHelper(true, 10, false));
  // Only the request ID is set; the message ID is left out on purpose.
  bare->setPipeRequestID("{R-2}");
  // The message object is built by hand and posted to the manager's window, without passing
  // through an encoded frame. The carrier given here is the one the answer goes back to.
  IPtr<IPostMessageUserData> m(new TNewPipeMessageFromDataLink(
      IPtr<ITinySocketInterface>(static_cast<ITinySocketInterface*>(&peerCarrier)), peerID, bare,
      ""));
  PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_NEW_PIPE_MESSAGE,
                              POSTED_WPARAM_INTERFACE, m);
  pumpUntilIdle();
  // The call text has no "close", unlike the request without a request ID above: a missing message
  // ID costs the peer an error but not its connection.
  EXPECT_EQ(peerCarrier.calls.back(), "peer pipe PEER");
  EXPECT_EQ(readError(cipher.get(), peerCarrier.frames.back()).text,
            "Invalid request: Missing message ID");
  EXPECT_TRUE(loopErrors.empty());
  manager->setRRMEvents(nullptr);
}

TEST_F(ManagerTest, AnIdentityRejectedByTheHostIsDeniedAndDisconnected) {
  TRRMEvents events(nullptr);
  // Rejects every identity, whatever it contains. The false returned here is what makes the
  // manager deny the connection.
  events.OnClientIsReady = [](const TApplicationIdentityRec&,
                              const IPtr<INewPipeMessageFromDataLink>&) { return false; };
  manager->setRRMEvents(&events);
  TApplicationIdentityRec id;
  id.processID = 77;
  id.applicationTemporaryID = "{PEER-TEMP-ID}";
  id.exeFileName = "jobserver.exe";
  IPtr<IPipeMessageHeaderHelper> h(new TPipeMessageHeaderHelper(true, 10, false));
  // The identity is sent as a result, the form in which a peer answers an identity request.
  h->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  h->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  receive(encodePipeMessage(cipher.get(), h, encodeApplicationIdentity(id), true));
  EXPECT_EQ(peerCarrier.calls.back(), "peer error PEER close");
  EXPECT_EQ(readError(cipher.get(), peerCarrier.frames.back()).text,
            "Connection denied: You are not authorized to access this server.");
  manager->setRRMEvents(nullptr);
}

// The count belongs to the result object, not to the step. With five increments the first call
// goes through; the sixth makes the next call with the same object raise.
TEST_F(ManagerTest, TheRepostCounterAllowsFiveAndRefusesSix) {
  auto k = newStep("{REQ-R}", true);
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("counted"));
  for (int i = 0; i < 5; ++i) result->incrementCount();
  manager->processResults("{REQ-R}", peerID, result);
  result->incrementCount();
  EXPECT_EQ(raisedMessage([&] { manager->processResults("{REQ-R}", peerID, result); }),
            "(TframeRequestResultManager.processResults) Repost count exceed for a process results "
            "message.  User message: counted");
  pumpUntilIdle();
  // The accepted result still arrives although its count stood at six before the loop was pumped.
  // The limit is therefore tested when the result is handed in, and the refused call left nothing
  // behind.
  EXPECT_EQ(k->events, std::vector<std::string>{"result counted"});
}

// An associative array's field count is not its repost count: an error object of many fields,
// posted once, reaches its step.
TEST_F(ManagerTest, AResultWithManyFieldsIsNotTakenForAReposted) {
  auto k = newStep("{REQ-F}", true);
  IPtr<IErrorObject> error(
      new TErrorObject("many fields", GENERAL_ERROR, true, true, "EFoo", nullptr));
  for (int i = 0; i < 8; ++i) error->addOrReplaceVariable("extra" + std::to_string(i), Variant(i));
  // Guards the premise: unless the object has more fields than the repost limit, mixing up the two
  // counts would go unnoticed.
  ASSERT_GT(error->getCount(), RRM_RESULT_REPOST_LIMIT);
  manager->processResults("{REQ-F}", peerID, error);
  pumpUntilIdle();
  EXPECT_EQ(k->events.size(), 1u);
}

// Each refusal has to come as an exception to the caller, before anything is queued. The pump at
// the end would deliver whatever had slipped into the queue.
TEST_F(ManagerTest, PostingOperationsRefuseWhatTheyCannotPost) {
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("r"));
  // A copy of the peer's ID with only the resource part emptied, so the broadcast fails for that
  // reason and no other.
  TExtendedResourceID noResource = peerID;
  noResource.resourceID.clear();
  EXPECT_EQ(raisedMessage([&] { manager->processResults("X", peerID, nullptr); }),
            "(TframeRequestResultManager.doPostProcessResults) Received interface object was "
            "unassigned.");
  EXPECT_EQ(raisedMessage([&] { manager->broadcastResults(noResource, result); }),
            "(TframeRequestResultManager.doPostProcessResults) This is a broadcast request yet a "
            "Resource ID was not given.");
  // The counterpart of the broadcast rule: a broadcast is addressed by resource and needs a
  // resource ID, while a single result is addressed by step and needs a request ID.
  EXPECT_EQ(raisedMessage([&] { manager->processResults("", peerID, result); }),
            "(TframeRequestResultManager.doPostProcessResults) This is not a broadcast request yet "
            "a Request ID was not given.");
  EXPECT_EQ(raisedMessage([&] { manager->failureNotification(false, nullptr, nullptr); }),
            "(TframeRequestResultManager.failureNotification:2) The request step is unassigned.");
  EXPECT_EQ(
      raisedMessage([&] { manager->failureNotificationForChainlet(false, nullptr, nullptr); }),
      "(TframeRequestResultManager.failureNotification:2) The request step chainlet is "
      "unassigned.");
  // A real step is needed here to get past the "step is unassigned" check and reach the one for
  // the error object.
  auto s = newStep("{REQ-N}");
  EXPECT_EQ(
      raisedMessage(
          [&] { manager->failureNotification(false, IPtr<IRequestStep>(s.get()), nullptr); }),
      "(TframeRequestResultManager.doPostFailureNotification) The error object is unassigned.");
  // Takes this program's own ID. Failing steps by connection is refused for it, since the local
  // program is not a remote party that can disconnect.
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  EXPECT_EQ(raisedMessage([&] { manager->failChainletsByExtendedResourceID(own.resourceID); }),
            "(TRequestTable.failStepsByApplicationID) The application ID passed to us inside the "
            "extended resource ID belongs to the local EXE and is therefore invalid.");
  pumpUntilIdle();
  EXPECT_TRUE(s->events.empty());
}

// The broadcast names no request ID, only the resource. Both steps are keep-alive, so each list
// holds just the result; a plain step would add a finalize event.
TEST_F(ManagerTest, ABroadcastReachesEveryStepOfTheResource) {
  auto a = newStep("{B-1}", true);
  auto b = newStep("{B-2}", true);
  manager->broadcastResults(peerID, IPtr<IPostMessageUserData>(new TPostMessageUserData("news")));
  pumpUntilIdle();
  EXPECT_EQ(a->events, std::vector<std::string>{"result news"});
  EXPECT_EQ(b->events, std::vector<std::string>{"result news"});
}

// The same failure by two roads: a direct call raises to its caller, while the posted message
// raises inside the message loop, where the test collects the text in loopErrors.
TEST_F(ManagerTest, DeletingAnUnlistedStepRaisesItsOwnClass) {
  EXPECT_THROW(manager->deleteRequestStepWithMaintenance("{NOBODY}"), ERequestStepNotFound_delete);
  PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_RRM_REQUEST_STEP_IS_FINISHED,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TRequestStepIsFinished("{NOBODY}")));
  pumpUntilIdle();
  ASSERT_EQ(loopErrors.size(), 1u);
  EXPECT_EQ(
      loopErrors[0],
      "(TframeRequestResultManager.deleteRequestStepWithMaintenance) Unable to find a Request "
      "Step with the request ID: {NOBODY}" +
          CRLF);
}

// The step is keep-alive, so its result alone would not remove it; if it is gone afterwards, the
// request made inside the handler did it.
TEST_F(ManagerTest, AStepAskedToBeDeletedInsideItsHandlerGoesWhenTheHandlerEnds) {
  auto k = newStep("{REQ-H}", true);
  k->onProcessResults = [this](rqstest::TTestRequestStep& s, const IPtr<IPostMessageUserData>&) {
    // The handler is still running on this step, so the manager only notes the request. The step
    // stays listed until the handler has returned, as the next line checks.
    manager->deleteRequestStepWithMaintenance(s.getRequestID());
    EXPECT_TRUE(listed(s.getRequestID()));
  };
  manager->processResults("{REQ-H}", peerID,
                          IPtr<IPostMessageUserData>(new TPostMessageUserData("r")));
  pumpUntilIdle();
  EXPECT_FALSE(listed("{REQ-H}"));
  // Exactly one finalize: the delayed deletion must not be carried out twice.
  EXPECT_EQ(std::count(k->events.begin(), k->events.end(), "finalize 0"), 1);
  EXPECT_EQ(manager->memoFocusLog->Lines()->Count(), 1);
  EXPECT_TRUE(
      resultsContain(manager->memoFocusLog->Lines()->Get(0),
                     "] Delaying request step deletion until all event handlers are finished for "
                     "request step ID: {REQ-H}"));
}

// Both logs drop their oldest lines. Of the 60 main lines, numbers 9 to 59 remain, which makes 51;
// of the 210 focus lines, 9 to 209 remain, which makes 201.
TEST_F(ManagerTest, LogsKeepTheirLimitsAndReadAsText) {
  for (int i = 0; i < 60; ++i) manager->addMainLogLine("main " + std::to_string(i));
  EXPECT_EQ(manager->memoLog->Lines()->Count(), 51);
  EXPECT_EQ(manager->memoLog->Lines()->Get(0), "main 9");
  for (int i = 0; i < 210; ++i) manager->postFocusLogLine("focus " + std::to_string(i));
  pumpUntilIdle();
  EXPECT_EQ(manager->memoFocusLog->Lines()->Count(), 201);
  const std::string last = manager->memoFocusLog->Lines()->Get(200);
  // The clock is virtual and stands at ten o'clock here, so the stamp can be compared exactly. The
  // thread ID after it varies from run to run, so the line is checked in pieces around it.
  EXPECT_EQ(last.substr(0, 12), "10:00:00:000");
  EXPECT_TRUE(resultsContain(last, " <--> TID<$")) << last;
  // The eleven characters of "> focus 209": the end of the thread ID part, then the newest line.
  EXPECT_EQ(last.substr(last.size() - 11), "> focus 209");

  manager->memoLog->Lines()->Clear();
  manager->memoFocusLog->Lines()->Clear();
  manager->addMainLogLine("one");
  manager->postFocusLogLine("two");
  pumpUntilIdle();
  // Read back from the memo because its stamp and thread ID cannot be written down in advance.
  const std::string focusLine = manager->memoFocusLog->Lines()->Get(0);
  EXPECT_EQ(manager->getLogsAsText(), "    ~~~ MAIN" + CRLF + CRLF + "    one" + CRLF + CRLF +
                                          "    ~~~ FOCUS" + CRLF + CRLF + "    " + focusLine +
                                          CRLF + CRLF);
  manager->reportError("bad thing");
  // The line "one" plus three lines from the report: the rule at index 1, the error text at index
  // 2 and one more that is not compared.
  EXPECT_EQ(manager->memoLog->Lines()->Count(), 4);
  EXPECT_EQ(manager->memoLog->Lines()->Get(1),
            "------------------------ ERROR REPORT ----------------- ");
  EXPECT_EQ(manager->memoLog->Lines()->Get(2), "Error: bad thing");
}

TEST_F(ManagerTest, TheFrameHasItsDesignedComponentsAndTheButtonsWorkOnTheActivePage) {
  EXPECT_EQ(manager->grpMain->Caption(), "Request/Result Manager");
  EXPECT_EQ(manager->tabMainLog->Caption(), "Main Log");
  EXPECT_EQ(manager->tabFocusLog->Caption(), "Focus Log");
  EXPECT_EQ(manager->cmdCopyToClipboard->Caption(), "Copy To Clipboard");
  EXPECT_EQ(manager->cmdClearCurrentLog->Caption(), "Clear Log");
  EXPECT_EQ(manager->pagMain->ActivePage(), manager->tabMainLog);
  EXPECT_EQ(manager->getSocketServerName(), "frameRRM_SocketServer");
  IPtr<ITinySocketInterface> carrier;
  // The cast goes by way of IManageRequestSteps to settle which interface base is meant. Asking
  // for the socket interface then yields the connection collection adapter, as the next check
  // shows, not the frame itself.
  EXPECT_TRUE(
      Supports(static_cast<IInterface*>(static_cast<IManageRequestSteps*>(manager)), carrier));
  EXPECT_EQ(carrier->getObjectInstance(), manager->getConnectionCollectionAdapter());

  // A main log line is there at once, while a focus line is posted and needs the pump. One line in
  // each log lets the clear button show that it empties only the active page.
  manager->addMainLogLine("kept?");
  manager->postFocusLogLine("focus");
  pumpUntilIdle();
  manager->pagMain->SetActivePage(manager->tabFocusLog);
  manager->cmdClearCurrentLog->OnClick(manager->cmdClearCurrentLog);
  EXPECT_EQ(manager->memoFocusLog->Lines()->Count(), 0);
  EXPECT_EQ(manager->memoLog->Lines()->Count(), 1);
}

// "Copy To Clipboard" leaves the whole memo of the active page on the desktop's clipboard, where
// another process reads it, and no selection behind.
TEST_F(ManagerTest, CopyToClipboardLeavesTheActiveLogForAnotherProcessOnTheDesktop) {
  desktoptest::Helper other;
  ASSERT_TRUE(other.ready());
  manager->memoLog->Lines()->Clear();
  manager->memoFocusLog->Lines()->Clear();
  // The literal is split because a hex escape takes in all hex digits that follow: "\x93done"
  // would read the d as part of the number. The bytes above 0x7F check that such characters
  // survive the trip.
  manager->addMainLogLine(
      "Caf\xe9 \x80 request \x93"
      "done\x94");
  manager->addMainLogLine("second \xff line");
  manager->postFocusLogLine("focus \xe4\xf6");
  pumpUntilIdle();
  struct Case {
    const char* name;
    TTabSheet* page;
    TMemo* memo;
  } cases[] = {{"main log", manager->tabMainLog, manager->memoLog},
               {"focus log", manager->tabFocusLog, manager->memoFocusLog}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->pagMain->SetActivePage(c.page);
    // Puts known text on the clipboard first, so a button that copies nothing cannot pass on what
    // the previous case left there.
    Clipboard()->SetAsText("before");
    manager->cmdCopyToClipboard->OnClick(manager->cmdCopyToClipboard);
    std::string expected;
    // Every line ends in CRLF, the last one included.
    for (int i = 0; i < c.memo->Lines()->Count(); ++i) expected += c.memo->Lines()->Get(i) + CRLF;
    EXPECT_EQ(Clipboard()->AsText(), expected);
    EXPECT_EQ(c.memo->SelLength(), 0);
    // Compared as hex, so the other process's reading must match byte for byte.
    EXPECT_EQ(other.ask("clipget", "clip"), "clip 1 " + desktoptest::hex(expected));
  }
}

}  // namespace
