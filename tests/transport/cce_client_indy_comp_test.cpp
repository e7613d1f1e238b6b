// The background-client component bases: replies queued by any thread and sent on the main
// thread one per message 1174, the hidden window's procedure, the time-out and the connection
// messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "transport/cce_client_indy_comp_extended.h"
#include "transport/cce_client_sock_deluxe_comp.h"
#include "transport/rovio_msg_dispatcher_indy.h"
#include "transport/tiny_sockets.h"

namespace {

// Makes the members the tests call public and replaces two overridables with recorders: disconnect
// only counts its calls, and the state text is whatever the test puts in opState.
class TTestClient : public TTCCEClientIndyCompExtended {
 public:
  using TTCCEClientIndyCompExtended::MyWndProc;
  using TTCCEClientIndyCompExtended::requester;
  using TTCCEClientIndyCompExtended::setRequester;
  using TTCCEClientIndyCompExtended::takeFromWorkQueue;
  using TTCCEClientIndyCompExtended::TTCCEClientIndyCompExtended;
  void disconnect() override { ++disconnects; }
  std::string getOpStateAsString() override { return opState; }
  int disconnects = 0;
  std::string opState = "(none)";
};

// What reached the requester, in order, with the thread it reached it on.
struct Delivered {
  // kind is "error", "message" or "result", after the callback that ran. closeConnection carries a
  // callback's argument for "error" only; the other two leave it false.
  std::string kind, text;
  bool closeConnection = false;
  DWORD thread = 0;
};

// Wires one client to an easy interface whose callbacks append to delivered. A test queues
// replies, dispatches the window's messages one at a time and compares what came out, in which
// order and on which thread.
class CCEClientTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    client = new TTestClient(nullptr);
    client->SetName("bgClient");
    newTinySocketEasyInterface_direct(
        "requester", "TTestRequester", easy, [](std::string& id) { id = "step-1"; },
        [this](const IPtr<IErrorObject>& e, bool close) {
          std::string text;
          e->getErrorMessage(text);
          delivered.push_back({"error", text, close, GetCurrentThreadId()});
        },
        [this](const std::string& m) {
          delivered.push_back({"message", m, false, GetCurrentThreadId()});
        },
        [this](const IPtr<IAssociativeArray>& r) {
          Variant v;
          // Reads the key that result() writes, so the recorded text tells which array was
          // delivered.
          r->getVariable("n", v);
          delivered.push_back({"result", v.AsString(), false, GetCurrentThreadId()});
        },
        [](const IPtr<ICustomCommandJob>&) {});
  }
  void TearDown() override {
    // The client and its window go while the base's messaging set-up still stands.
    delete client;
    msgtest::MessagingTest::TearDown();
  }
  static IPtr<IAssociativeArray> result(const std::string& n) {
    IPtr<IAssociativeArray> a(new TAssociativeArray(true, 10, false));
    a->addOrReplaceVariable("n", Variant(n));
    return a;
  }
  // Dispatches one message of the client's window; false when none is waiting.
  bool dispatchOne() {
    MSG m;
    // PeekMessage does not wait, so false means that nothing is pending for this window now. The
    // window filter leaves messages for other windows in the queue.
    if (!PeekMessage(&m, client->getMsgWinHandle(), 0, 0, PM_REMOVE)) return false;
    EXPECT_EQ(m.message, WM_CCE_PROCESS_QUEUE);
    // An exception raised by the window procedure comes out of this call; the tests of refused
    // items catch it around dispatchOne.
    DispatchMessage(&m);
    return true;
  }

  TTestClient* client = nullptr;
  IPtr<ITinySocketEasyInterface_direct> easy;
  std::vector<Delivered> delivered;
};

// The worker queues three results and ends before anything is dispatched. Each dispatch on the
// test thread must then add exactly one entry, in the order queued, and a fourth must find no
// message and no item left.
TEST_F(CCEClientTest, ResultsFromABackgroundThreadArriveInOrderOnePerMessage) {
  std::thread worker([this] {
    for (const char* n : {"first", "second", "third"}) client->sendSimpleResult(easy, result(n));
  });
  // After the join no other thread touches the client, so the count of 3 is final. An entry in
  // delivered at this point could only have come from the worker's thread.
  worker.join();
  EXPECT_EQ(client->workQueueCount(), 3u);
  EXPECT_TRUE(delivered.empty());  // nothing reaches the requester off the main thread
  for (const char* n : {"first", "second", "third"}) {
    const size_t before = delivered.size();
    ASSERT_TRUE(dispatchOne());
    ASSERT_EQ(delivered.size(), before + 1);
    EXPECT_EQ(delivered.back().kind, "result");
    EXPECT_EQ(delivered.back().text, n);
    EXPECT_EQ(delivered.back().thread, GetCurrentThreadId());
  }
  EXPECT_FALSE(dispatchOne());
  EXPECT_EQ(client->workQueueCount(), 0u);
}

// Each kind of reply goes out through its own operation of the easy interface; an error does not
// close the requester's connection.
TEST_F(CCEClientTest, EachKindOfReplyGoesOutItsOwnWay) {
  IPtr<IErrorObject> error(new TErrorObject("it failed"));
  client->opState = "streaming";
  client->sendErrorToRemoteClient(easy, error);
  // The bytes 80 and FF are not valid UTF-8, so finding them unchanged on arrival shows that the
  // text is passed on without conversion.
  client->sendMessageToRemoteClient(easy, "hello \x80\xFF");
  client->sendSimpleResult(easy, result("r"));

  ASSERT_EQ(client->workQueueCount(), 3u);
  // Runs until the window has no message left; the exact number of deliveries is checked after the
  // loop.
  while (dispatchOne()) {
  }
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[0].kind, "error");
  EXPECT_EQ(delivered[0].text, "it failed");
  EXPECT_FALSE(delivered[0].closeConnection);
  EXPECT_EQ(delivered[1].kind, "message");
  EXPECT_EQ(delivered[1].text, "hello \x80\xFF");
  EXPECT_EQ(delivered[2].kind, "result");
}

TEST_F(CCEClientTest, TheQueuedItemCarriesTheOperationState) {
  client->opState = "streaming";
  client->sendSimpleResult(easy, result("r"));
  // The item as ProcessQueue sees it.
  IPtr<IInterface> item;
  // Taking the item by hand, in place of dispatching its message, lets the test look inside it
  // before any delivery uses it up.
  ASSERT_TRUE(client->takeFromWorkQueue(item));
  IPtr<IRovioMsgDispatcher_indy> d;
  ASSERT_TRUE(Supports(item, d));
  EXPECT_EQ(d->getOperationState(), "streaming");
  EXPECT_EQ(d->getName(), "TRovioMsgDispatcher_indy");
  // The dispatcher hands back the base interface, so easy is converted to that type first and both
  // sides compare as the same pointer type.
  EXPECT_EQ(d->getEasyTinySocketInterface().get(),
            static_cast<ITinySocketEasyInterface*>(easy.get()));
}

// Queue messages and queue items travel separately, so a message can meet an empty queue. It then
// counts as handled, with no delivery and no exception, whether it was posted or sent.
TEST_F(CCEClientTest, AnEmptyQueueMessageDoesNothing) {
  ASSERT_TRUE(PostMessage(client->getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0));
  EXPECT_TRUE(dispatchOne());
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(SendMessage(client->getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0), 1);
  EXPECT_TRUE(delivered.empty());
}

// Each case spoils one argument and keeps the other good, so the text raised belongs to that check
// alone.
TEST_F(CCEClientTest, SendOperationsCheckTheirArguments) {
  IPtr<ITinySocketEasyInterface> none;
  IPtr<IErrorObject> error(new TErrorObject("x"));
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { client->sendErrorToRemoteClient(easy, nullptr); },
       "(TCCEClientIndyCompWithMsgFuncs.sendErrorToRemoteClient) The error object is unassigned."},
      {[&] { client->sendErrorToRemoteClient(none, error); },
       "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The tiny socket easy interface "
       "is unassigned."},
      {[&] { client->sendMessageToRemoteClient(easy, ""); },
       "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The message is empty."},
      {[&] { client->sendMessageToRemoteClient(none, "text"); },
       "(TCCEClientIndyCompWithMsgFuncs.sendMessageToRemoteClient) The tiny socket easy interface "
       "is unassigned."},
      {[&] { client->sendSimpleResult(easy, nullptr); },
       "(TCCEClientIndyCompWithMsgFuncs.sendSimpleResult) The associative array is unassigned."},
      {[&] { client->sendSimpleResult(none, result("r")); },
       "(TCCEClientIndyCompWithMsgFuncs.sendSimpleResult) The tiny socket easy interface is "
       "unassigned."},
  };
  for (const auto& c : cases) EXPECT_EQ(raisedMessage(c.call), c.error);
  // A refused call must leave nothing behind: neither an item in the queue nor a message that
  // would later find it empty.
  EXPECT_EQ(client->workQueueCount(), 0u);
  EXPECT_FALSE(dispatchOne());
}

// The constructor makes both checks, so an incomplete dispatcher cannot reach the queue. One part
// is null at a time; the empty state text is not what gets refused.
TEST_F(CCEClientTest, DispatcherRefusesMissingParts) {
  IPtr<IInterface> message(result("r"));
  EXPECT_EQ(raisedMessage([&] {
              IPtr<IRovioMsgDispatcher_indy>(new TRovioMsgDispatcher_indy(nullptr, "", easy));
            }),
            "(TRovioMsgDispatcher_indy.Create) The message to send interface is unassigned.");
  EXPECT_EQ(raisedMessage([&] {
              IPtr<IRovioMsgDispatcher_indy>(new TRovioMsgDispatcher_indy(message, "", nullptr));
            }),
            "(TRovioMsgDispatcher_indy.Create) The tiny socket eay interface is unassigned.");
}

// There are two levels of checking: the item must be a dispatcher, and the message inside it must
// be an error, a text or an array. addToWorkQueue accepts both bad items, so the refusal comes
// only when the window message is dispatched.
TEST_F(CCEClientTest, QueueItemsOfTheWrongKindAreRefused) {
  client->addToWorkQueue(IPtr<IInterface>(result("not a dispatcher")));
  PostMessage(client->getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0);
  EXPECT_EQ(raisedMessage([&] { dispatchOne(); }),
            "(TIndyRovio_video.ProcessQueue) The interface retrieved from the queue does not "
            "support the IRovioMsgDispatcher_indy interface.");
  // A queued message that is none of the three kinds.
  struct TPlain : TInterfacedObject {};
  client->addToWorkQueue(
      IPtr<IInterface>(new TRovioMsgDispatcher_indy(IPtr<IInterface>(new TPlain), "", easy)));
  PostMessage(client->getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0);
  // That this dispatch reaches the second item shows that the first was taken off the queue
  // although it was refused.
  EXPECT_EQ(raisedMessage([&] { dispatchOne(); }),
            "(TIndyRovio_video.WMProcessQueue) The interface object found in the easy tiny socket "
            "interface item queue is invalid/1.");
}

// The procedure is called directly from another thread, because a posted or sent message would be
// run by the thread that owns the window and would not reach the check.
TEST_F(CCEClientTest, TheWindowProcedureRunsOnTheMainThreadOnly) {
  std::string raised;
  std::thread([&] {
    TMessage m{WM_CCE_PROCESS_QUEUE, 0, 0, 0};
    // The exception is caught inside the thread and only its text is carried out; one that left
    // the thread function would end the program.
    raised = raisedMessage([&] { client->MyWndProc(m); });
  }).join();
  EXPECT_EQ(raised,
            "(TCustomControlExtended.MyWndProc) This method should only execute in the context of "
            "the maint thread.");
}

// The time-out of the virtual clock: disconnect, then the time-out is logged and, without a
// handler, raised nowhere.
TEST_F(CCEClientTest, TimeOutWithoutHandlerDisconnectsAndLogsOnly) {
  hubtest::DebugCapture debug;
  client->setTimeOutSeconds(2);
  client->timeOutManager()->start();
  // With a setting of 2, two seconds bring the countdown to 0 and do not yet disconnect; the
  // action comes at 3000 ms.
  clock_->advance(2000);
  EXPECT_EQ(client->disconnects, 0);
  clock_->advance(1000);  // the tick after the countdown reached 0
  EXPECT_EQ(client->disconnects, 1);
  const auto lines = debug.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("(Component name: bgClient)"), std::string::npos) << lines[0];
  // The status is false because the time-out runs on the test thread, from the advance of the
  // clock, and not on a background thread.
  EXPECT_NE(lines[0].find("background thread status(false).  Exception class name(ETimeOut), "
                          "message: (TCCEClientIndyComp.ourOnTimeOut_disconnect) The send-commands "
                          "session did not start successfully in the allotted time: 2 seconds."),
            std::string::npos)
      << lines[0];
  clock_->advance(5000);  // once only
  EXPECT_EQ(client->disconnects, 1);
}

// Calls the time-out method directly, with no countdown, once for each answer of the handler. The
// handler sees the same exception text both times, and only its answer decides whether the
// exception leaves the method.
TEST_F(CCEClientTest, TheHandlerDecidesWhetherTheTimeOutIsRaised) {
  hubtest::DebugCapture debug;
  client->setTimeOutSeconds(7);
  std::vector<std::string> seen;
  // Captured by reference, so changing it between the calls changes the answer of the handler
  // already installed.
  bool raiseIt = false;
  client->OnBgException = [&](TObject* sender, bool background, Exception* e, bool& raise) {
    EXPECT_EQ(sender, client);
    EXPECT_FALSE(background);
    seen.push_back(e->ClassName() + ": " + e->Message);
    raise = raiseIt;
  };
  const std::string text =
      "(TCCEClientIndyComp.ourOnTimeOut_disconnect) The send-commands session did not start "
      "successfully in the allotted time: 7 seconds.";
  EXPECT_EQ(raisedMessage([&] { client->ourOnTimeOut_disconnect(nullptr); }), "<no exception>");
  raiseIt = true;
  EXPECT_EQ(raisedMessage<ETimeOut>([&] { client->ourOnTimeOut_disconnect(nullptr); }), text);
  EXPECT_EQ(seen, (std::vector<std::string>{"ETimeOut: " + text, "ETimeOut: " + text}));
  // Disconnecting and logging happen on both calls, so neither depends on the handler's answer.
  EXPECT_EQ(client->disconnects, 2);
  EXPECT_EQ(debug.lines().size(), 2u);
}

TEST_F(CCEClientTest, BackgroundExceptionsAreLoggedFromAnyThread) {
  hubtest::DebugCapture debug;
  bool called = false;
  client->OnBgException = [&](TObject*, bool background, Exception*, bool&) {
    called = true;
    EXPECT_TRUE(background);
  };
  std::thread([&] {
    Exception e("boom");
    // Although raise is true, doBgException itself must not throw: nothing in this thread would
    // catch it, and the program would end.
    bool raise = true;
    client->doBgException(&e, raise);
    // Without an exception object there is no class name or message to log, so the line reports
    // the thread and its status. The handler's answer is not needed for the line to be written.
    client->doBgException(nullptr, raise);
  }).join();
  EXPECT_TRUE(called);
  const auto lines = debug.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("background thread status(true).  Exception class name(Exception), "
                          "message: boom"),
            std::string::npos);
  EXPECT_NE(lines[1].find("((TCCEClientIndyComp.doBgException) ) UNASSIGNED background Exception "
                          "from thread("),
            std::string::npos);
  EXPECT_NE(lines[1].find("), background thread status(true)"), std::string::npos);
}

// The session is cleared while a countdown of 1 second runs. Left running, it would disconnect
// after 2000 ms, so no disconnect after 5000 ms shows that it was really stopped.
TEST_F(CCEClientTest, ClearSessionStopsTheTimeOutAndDropsTheRequester) {
  client->setRequester(easy);
  client->setTimeOutSeconds(1);
  client->timeOutManager()->start();
  EXPECT_TRUE(client->timeOutManager()->isRunning());
  client->clearSession();
  EXPECT_FALSE(client->timeOutManager()->isRunning());
  EXPECT_FALSE(client->requester());
  clock_->advance(5000);
  EXPECT_EQ(client->disconnects, 0);
  EXPECT_EQ(client->getOpStateAsString(), "(none)");
  EXPECT_EQ(raisedMessage([&] { client->setTimeOutSeconds(-1); }),
            "(TTimeOutManager.Create) Time-out seconds can not be negative.");
  // The negative value is refused before it replaces the old one, so the setting of 1 remains.
  EXPECT_EQ(client->timeOutSeconds(), 1);
}

// 1168 hands over the connected client in a posted holder; 1169 reports the disconnection.
TEST_F(CCEClientTest, ConnectionMessagesFireTheirEvents) {
  // Never connected; the test only compares the pointer, to see that the handler gets this very
  // socket.
  auto socket = std::make_shared<TBlockingSocket>();
  std::vector<std::string> events;
  const HWND w = client->getMsgWinHandle();
  // The posted message keeps its own reference to the holder, so the temporary pointer made here
  // may go before the message is dispatched.
  PostMessageWithUserDataIntf(w, WM_CCE_CLIENT_CONNECTED, POSTED_WPARAM_INTERFACE,
                              IPtr<ITCPClientHolder>(new TTCPClientHolder(socket)));
  ASSERT_TRUE(PostMessage(w, WM_CCE_CLIENT_DISCONNECTED, 0, 0));
  auto dispatchAll = [&] {
    MSG m;
    while (PeekMessage(&m, w, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  };
  dispatchAll();  // without handlers: handled, nothing fired
  client->OnConnected = [&](TObject* sender, const std::shared_ptr<TBlockingSocket>& c) {
    EXPECT_EQ(sender, client);
    events.push_back(c == socket ? "connected(our socket)" : "connected(other)");
  };
  client->OnDisconnected = [&](TObject*) { events.push_back("disconnected"); };
  // The raw pointer is kept beside the owning one so that the reference count can be read
  // afterwards.
  auto* holderObject = new TTCPClientHolder(socket);
  IPtr<ITCPClientHolder> holder(holderObject);
  EXPECT_EQ(SendMessageWithUserDataIntf(w, WM_CCE_CLIENT_CONNECTED, holder), 1);
  EXPECT_EQ(SendMessage(w, WM_CCE_CLIENT_DISCONNECTED, 0, 0), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"connected(our socket)", "disconnected"}));
  EXPECT_EQ(holderObject->RefCount(), 1);  // the message's reference was taken over and let go

  PostMessageWithUserDataIntf(w, WM_CCE_CLIENT_CONNECTED, POSTED_WPARAM_INTERFACE, result("x"));
  // An associative array is a valid interface but no client holder, so recovering the client
  // raises. The event count stays at 2 because OnConnected is not reached.
  EXPECT_EQ(raisedMessage(dispatchAll),
            "(recoverTCPClient) The object passed in the Windows message object's long parameter "
            "is not a TIdTCPClient.");
  EXPECT_EQ(events.size(), 2u);
}

// ---- The component that holds a deluxe socket ----

class SockDeluxeCompTest : public msgtest::MessagingTest {
 protected:
  // The component must go before the base is torn down, and its destructor also frees a socket it
  // still holds.
  void TearDown() override {
    delete comp;
    msgtest::MessagingTest::TearDown();
  }
  // An exception from the window procedure ends the loop, and messages behind it stay queued for
  // the next call.
  void dispatchAll() {
    MSG m;
    while (PeekMessage(&m, comp->getMsgWinHandle(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Built with the fixture object, so it exists before SetUp runs; TearDown frees it.
  TCCEClientSockDeluxeComp* comp = new TCCEClientSockDeluxeComp(nullptr);
};

// A good record is posted first, then a message with no object and one with an object of another
// kind. Both bad ones raise, each with its own text, and the record stored by the first stays in
// place.
TEST_F(SockDeluxeCompTest, PostedStatisticsBecomeTheLastStatistics) {
  EXPECT_EQ(comp->lastStatistics().socketID, "");
  TClientSocketDeluxeStatisticsRec rec;
  // Clears the whole record first, so the fields not set below have defined values when the record
  // is copied into the statistics object.
  clearSocketStatistics(rec);
  rec.name = "video";
  rec.socketID = "{ID-1}";
  rec.numSendOperations = 7;
  PostMessageWithUserDataIntf(comp->getMsgWinHandle(), WM_SOCKET_STATISTICS,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<ISocketStatistics>(new TSocketStatistics(rec)));
  dispatchAll();
  EXPECT_EQ(comp->lastStatistics().name, "video");
  EXPECT_EQ(comp->lastStatistics().socketID, "{ID-1}");
  EXPECT_EQ(comp->lastStatistics().numSendOperations, 7);

  // The lParam of 0 carries no object, which is reported apart from an object of the wrong kind.
  ASSERT_TRUE(
      PostMessage(comp->getMsgWinHandle(), WM_SOCKET_STATISTICS, POSTED_WPARAM_NOTIFICATION, 0));
  EXPECT_EQ(raisedMessage([&] { dispatchAll(); }),
            "(TCustomControlExtended.WndProc) The socket statistics interface object posted was "
            "unassigned.");
  PostMessageWithUserDataIntf(comp->getMsgWinHandle(), WM_SOCKET_STATISTICS,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TPostMessageUserData("other")));
  EXPECT_EQ(raisedMessage([&] { dispatchAll(); }),
            "(TCustomControlExtended.WndProc) The interface object posted was not a socket "
            "statistics object.");
  EXPECT_EQ(comp->lastStatistics().socketID, "{ID-1}");
  // Other messages go to the default procedure.
  EXPECT_EQ(SendMessage(comp->getMsgWinHandle(), WM_USER + 77, 0, 0), 0);
}

TEST_F(SockDeluxeCompTest, CloseSocketFreesTheSocketAndClearsTheField) {
  comp->closeSocket();  // none: nothing
  // The component owns the socket from here on, so the test must not delete it.
  comp->setSocket(new TWSocketClientDeluxe());
  ASSERT_NE(comp->getSocket(), nullptr);
  comp->closeSocket();
  // The field must be null again, or the component's destructor would free the same socket a
  // second time.
  EXPECT_EQ(comp->getSocket(), nullptr);
  comp->setSocket(new TWSocketClientDeluxe());  // the destructor frees this one
}

}  // namespace
