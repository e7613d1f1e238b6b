// The deluxe client socket over loopback (virtual clock, both ends on the test thread): checked
// sends, throughput bookkeeping, one connection per listen, state-changed objects and the
// multi-threaded hand-over of sends to a worker thread.
#include "transport/socket_client_deluxe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "plat/sync.h"
#include "plat/thread.h"
#include "transport/sock_srv_one_conn_per_listen.h"
#include "transport/support/debug_lines.h"
#include "transport/support/loopback_fixture.h"

namespace {

using sockettest::debugHas;

// Adds to the loopback fixture a server that records incoming text and a helper that brings a
// deluxe socket on line. Tests that use the helper call startServer first, because it reads the
// port from there.
class DeluxeTest : public sockettest::LoopbackTest {
 protected:
  // The server keeps what its clients receive.
  void SetUp() override {
    // Hooks each accepted connection as it arrives. The text is appended because TCP keeps no
    // message boundaries: one send may arrive in several pieces, or two sends as one.
    server.OnClientConnect = [this](TWSocketServer*, TWSocketClient* c, WORD) {
      c->OnDataAvailable = [this](TWSocket* s, WORD) { received += s->ReceiveStr(); };
    };
  }
  void connect(TWSocketClientDeluxe& socket) {
    socket.Addr = "127.0.0.1";
    socket.Port = port();
    // Set before Connect so that the event cannot be missed.
    socket.OnSessionConnected = [this](TWSocket*, WORD e) { connected.push_back(e); };
    socket.Connect();
    // Waits for both ends. The client's event alone would not guarantee that the server has
    // registered the connection, and tests go on to use server.Client(0).
    ASSERT_TRUE(hubtest::serveUntil([&] { return !connected.empty() && server.ClientCount() == 1; }));
    ASSERT_EQ(socket.State(), wsConnected);
  }

  std::string received;
  // Error codes in the order the connected events fired; a single 0 stands for one successful
  // connection.
  std::vector<WORD> connected;
};

TEST_F(DeluxeTest, SendOffLineReturnsZeroWhateverTheArguments) {
  TWSocketClientDeluxe socket;
  // Off line, the answer 0 comes before any check of the arguments. The same kinds of argument
  // raise once the socket is connected, as the next test shows.
  EXPECT_EQ(socket.Send(nullptr, -1), 0);
  EXPECT_EQ(socket.Send("abc", 3), 0);
  EXPECT_EQ(socket.Send("abc", 0), 0);
  EXPECT_EQ(socket.sendOperations(), 0);
  // SendStr tests for an empty string before it tries to send, so this error appears off line as
  // well.
  EXPECT_EQ(raisedMessage([&] { socket.SendStr(""); }),
            "(TWSocketClientDeluxe.SendStr) The string to send is empty.");
  // SendStr has no off-line answer of its own: the layer's refusal is an error.
  EXPECT_EQ(raisedMessage([&] { socket.SendStr("x"); }),
            "(TWSocketClientDeluxe.SendStr) Send attempt failed with an error.");
}

TEST_F(DeluxeTest, ConnectedSendsAreCheckedAndCounted) {
  startServer();
  TWSocketClientDeluxe socket;
  connect(socket);
  EXPECT_EQ(socket.connectionType(), sdctOutgoing);
  EXPECT_EQ(connected, std::vector<WORD>{0});
  // Now that the socket is connected, a null pointer and a zero length are errors instead of a
  // quiet 0.
  EXPECT_EQ(raisedMessage([&] { socket.Send(nullptr, 3); }),
            "(TWSocketClientDeluxe.Send) Pointer is unassigned.");
  EXPECT_EQ(raisedMessage([&] { socket.Send("abc", 0); }),
            "(TWSocketClientDeluxe.Send) Length is zero or less.");
  const TDateTime sentAt = Now();
  EXPECT_EQ(socket.Send("hello ", 6), 6);
  // Both sends stay within one throughput window, and the later send time can be told from sentAt.
  time_->advance(200);
  EXPECT_EQ(socket.SendStr("world"), 5);
  // Waits for the data-sent event as well as the text, as the bytes can arrive before the sender
  // has handled its own event.
  ASSERT_TRUE(hubtest::serveUntil([&] { return received == "hello world" && socket.dataSentEvents() >= 1; }));
  // Four calls reached the socket, but the two refused ones are not counted.
  EXPECT_EQ(socket.sendOperations(), 2);
  EXPECT_EQ(socket.sendRate().count(), 2);
  // The mean size of the two sends: (6 + 5) / 2 = 5.5. The throughput in the statistics below is
  // their sum in the window, 11.
  EXPECT_DOUBLE_EQ(socket.sendRate().getMovingAverage(), 5.5);
  EXPECT_GT(socket.lastSendTime(), sentAt);
  TClientSocketDeluxeStatisticsRec stats;
  socket.Name = "sock1";
  socket.getStatistics(stats);
  EXPECT_EQ(stats.name, "sock1");
  EXPECT_EQ(stats.socketID, socket.uniqueID());
  EXPECT_EQ(stats.state, wsConnected);
  EXPECT_DOUBLE_EQ(stats.avgSendThroughput, 11);
  EXPECT_EQ(stats.numSendOperations, 2);
  // A second later the next send finds the window aged.
  time_->advance(1500);
  // By now the first two sends are at least 1500 ms old and fall out of the window when this one
  // is recorded, so the count drops from 2 to 1.
  socket.SendStr("!");
  EXPECT_EQ(socket.sendRate().count(), 1);
}

TEST_F(DeluxeTest, ReceivesAreCounted) {
  startServer();
  TWSocketClientDeluxe socket;
  std::string got;
  socket.OnDataAvailable = [&](TWSocket* s, WORD) {
    // The event hands over a plain TWSocket pointer. The cast holds because this handler is
    // installed on a deluxe socket.
    got += static_cast<TWSocketClientDeluxe*>(s)->ReceiveStr();
  };
  connect(socket);
  server.Client(0)->SendStr("0123456789");
  ASSERT_TRUE(hubtest::serveUntil([&] { return got == "0123456789"; }));
  // A lower bound, since the number of reads depends on how the data arrives. The rate below must
  // still hold one entry of ten bytes.
  EXPECT_GE(socket.receiveCalls(), 1);
  EXPECT_EQ(socket.receiveRate().count(), 1);
  EXPECT_DOUBLE_EQ(socket.receiveRate().getMovingAverage(), 10);
  // Exact equality is possible because the clock is virtual and has not moved since the bytes were
  // read.
  EXPECT_EQ(socket.lastReceiveTime(), Now());
}

TEST_F(DeluxeTest, SessionClosedPostsItsDiagnosticLinesFirst) {
  startServer();
  TWSocketClientDeluxe socket;
  socket.Name = "diag";
  bool closed = false;
  connect(socket);
  // Starts after connect, so the captured lines belong to the closing.
  hubtest::DebugCapture debug;  // no component log window: the lines go to the debug output
  socket.OnSessionClosed = [&](TWSocket*, WORD) {
    closed = true;
    // Checked inside the handler because that is what proves the order; after the wait, the lines
    // would be found whichever came first.
    EXPECT_TRUE(debugHas(debug, "STACK LIST"));  // before the handler
  };
  // The server ends the session, so the client sees an orderly close, reported as ErrCode(0).
  server.Client(0)->Close();
  ASSERT_TRUE(hubtest::serveUntil([&] { return closed; }));
  EXPECT_TRUE(
      debugHas(debug,
               "(Component name: diag) message: Triggering a session closed event: ErrCode(0), "
               "Addr(127.0.0.1), Port(" +
                   port() + "), Proto(tcp) from thread("));
  EXPECT_TRUE(
      debugHas(debug,
               "(Component name: diag) message: (TWSocketClientDeluxe.TriggerSessionClosed) STACK "
               "LIST: <stacklist>*Stack list is not available*</stacklist>."));
}

TEST_F(DeluxeTest, ListeningSocketTakesItsConnectionAndFiresSessionConnectedOnce) {
  TWSocketClientDeluxe listener;
  // Old and new state of each change, in order; the first two are checked at the end of the test.
  std::vector<std::pair<TSocketState, TSocketState>> changes;
  listener.OnChangeState = [&](TWSocket*, TSocketState o, TSocketState n) {
    changes.emplace_back(o, n);
  };
  listener.OnSessionConnected = [&](TWSocket*, WORD e) { connected.push_back(e); };
  std::string got;
  listener.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  listener.Addr = "127.0.0.1";
  // Port 0 lets the system choose a free port. The real number is known only after Listen, when
  // GetXPort reads it.
  listener.Port = "0";
  listener.Listen();
  EXPECT_EQ(listener.connectionType(), sdctListening);
  const std::string port = std::to_string(listener.GetXPort());
  TWSocket peer;
  peer.Addr = "127.0.0.1";
  peer.Port = port;
  bool peerUp = false;
  peer.OnSessionConnected = [&](TWSocket*, WORD e) { peerUp = e == 0; };
  peer.Connect();
  // The listening socket itself becomes the connection, so the wait is for its own state to reach
  // wsConnected and not for a separate client object.
  ASSERT_TRUE(hubtest::serveUntil([&] { return peerUp && listener.State() == wsConnected; }));
  EXPECT_EQ(connected, std::vector<WORD>{0});
  EXPECT_TRUE(listener.sessionConnectedFired());
  peer.SendStr("ping");
  ASSERT_TRUE(hubtest::serveUntil([&] { return got == "ping"; }));
  // Closed and listening again: the second connection fires nothing.
  listener.Close();
  // Lets the first peer see the close before the socket listens again.
  ASSERT_TRUE(hubtest::serveUntil([&] { return peer.State() == wsClosed; }));
  listener.Listen();
  TWSocket peer2;
  peer2.Addr = "127.0.0.1";
  // Asked again, because a new Listen on port 0 may be given another number.
  peer2.Port = std::to_string(listener.GetXPort());
  peer2.Connect();
  ASSERT_TRUE(hubtest::serveUntil([&] { return listener.State() == wsConnected; }));
  // Still the one entry from the first round: the fired flag outlives Close, so the event comes
  // once in the life of the object, not once per connection.
  EXPECT_EQ(connected, std::vector<WORD>{0});
  // Guards the two indexed reads below.
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(wsClosed, wsListening));
  EXPECT_EQ(changes[1], std::make_pair(wsListening, wsConnected));
}

TEST_F(DeluxeTest, ConnectionWithoutTypeIsRefusedAtTheFirstChange) {
  startServer();
  std::vector<std::string> errors;
  // Supplies deluxe sockets whose connection type is left unset, which is the condition under
  // test.
  server.ClientFactory = [&](TWSocketServer*) {
    auto client = std::make_unique<TWSocketClientDeluxe>();
    // The exception is raised while the socket is handling its events and is delivered here, so
    // the test can collect the text.
    client->OnBgException = [&](TWSocket*, const Exception& e, bool&) {
      errors.push_back(e.Message);
    };
    return client;
  };
  // Removes the fixture's hook, so the accepted socket runs without the handler that collects
  // text.
  server.OnClientConnect = nullptr;
  TWSocket peer;
  peer.Addr = "127.0.0.1";
  peer.Port = port();
  peer.Connect();
  ASSERT_TRUE(hubtest::serveUntil([&] { return peer.State() == wsConnected && server.ClientCount() == 1; }));
  peer.SendStr("x");
  ASSERT_TRUE(hubtest::serveUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(
      errors[0],
      "(TWSocketClientDeluxe.TriggerChangeState) The socket connection type has not been set yet.");
}

TEST_F(DeluxeTest, StateChangedObjectsAreInvalidatedWithTheirSocket) {
  // Allocated with new because closeAndFreeSocket destroys it below.
  auto* socket = new TWSocketClientDeluxe();
  IPtr<ISocketStateChanged> changed = newSocketStateChanged(socket, 10054);
  EXPECT_EQ(changed->getName(), "TSocketStateChanged");
  // The socket has not been connected, so the object reports wsClosed along with the error code it
  // was given.
  EXPECT_EQ(changed->getState(), wsClosed);
  EXPECT_EQ(changed->getErrorCode(), 10054);
  EXPECT_EQ(changed->getSocketID(), socket->uniqueID());
  EXPECT_TRUE(changed->isSocketReferenceValid());
  EXPECT_EQ(changed->getSocket(), socket);
  {
    hubtest::DebugCapture debug;
    socket->Name = "doomed";
    TWSocket* variable = socket;
    // Takes the variable by reference and sets it to nullptr. The original pointer, socket, is not
    // changed and must not be used from here on.
    closeAndFreeSocket(variable, true);
    EXPECT_EQ(variable, nullptr);
    // The ID is read from the state-changed object after its socket is gone, so that object must
    // hold its own copy.
    EXPECT_TRUE(debugHas(debug, "CLIENT SOCKET DELUXE WITH ID(" + changed->getSocketID() +
                                    ") is being destroyed.  Name: doomed"));
  }
  EXPECT_FALSE(changed->isSocketReferenceValid());
  // Raises instead of handing out a pointer to a destroyed socket. Callers ask
  // isSocketReferenceValid first.
  EXPECT_EQ(raisedMessage([&] { changed->getSocket(); }),
            "(TSocketStateChanged.getSocket) The socket reference is no longer valid.  Remember to "
            "check the "
            "isSocketReferenceValid property first before accessing this property.");
  // Any other socket: no ID.
  TWSocket plain;
  // Only deluxe sockets carry a unique ID; for a plain one the answer is an empty text, not an
  // error.
  EXPECT_EQ(newSocketStateChanged(&plain, 0)->getSocketID(), "");
}

TEST(DeluxeFunctionsTest, StateNamesAndSenderChecks) {
  // The position in this table is the numeric state, 0 to 8, so reordering the entries breaks the
  // check.
  const char* names[] = {
      "Invalid state", "Opened",    "Bound",     "Connecting", "(SOCKS) Connected",
      "Connected",     "Accepting", "Listening", "Closed"};
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(socketStateToString(i), names[i]);
  // Numbers just outside the range on either side give one fixed text; nothing is raised.
  EXPECT_EQ(socketStateToString(9), "(Socket state could not be translated");
  EXPECT_EQ(socketStateToString(-1), "(Socket state could not be translated");
  TWSocketClientDeluxe deluxe;
  TOneShotServerSocket oneShot;
  TWSocket plain;
  EXPECT_EQ(isSocketClientDeluxeOrDie("t", &deluxe), &deluxe);
  // A one-shot server socket passes because it is a kind of deluxe socket: the check accepts
  // descendants, not just the exact class.
  EXPECT_EQ(isSocketClientDeluxeOrDie("t", &oneShot), &oneShot);
  EXPECT_EQ(raisedMessage([&] { isSocketClientDeluxeOrDie("t", nullptr); }),
            "(isSocketClientDeluxeOrDie) The Sender object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { isSocketClientDeluxeOrDie("t", &plain); }),
            "(isSocketClientDeluxeOrDie) The Sender object is not a TWSocketClientDeluxe object.");
  TClientSocketDeluxeStatisticsRec stats;
  stats.name = "n";
  stats.numReceiveCalls = 4;
  stats.avgSendThroughput = 3;
  clearSocketStatistics(stats);
  EXPECT_EQ(stats.name, "");
  EXPECT_EQ(stats.numReceiveCalls, 0);
  EXPECT_EQ(stats.avgSendThroughput, 0);
}

TEST(SendDataRequestTest, CopiesTheBytes) {
  // The zero byte in the middle would cut the data short if it were treated as a C string, and the
  // last byte lies outside ASCII.
  char bytes[] = {'a', '\0', '\x80'};
  IPtr<IClientSocketSendDataRequest> request(new TClientSocketSendDataRequest(bytes, 3));
  // Changed after the request was built. The request must still hold 'a', which it can only do
  // with its own copy.
  bytes[0] = 'z';
  EXPECT_EQ(request->getAsString(), std::string("a\0\x80", 3));
  EXPECT_EQ(request->getLength(), 3);
  EXPECT_NE(request->getData(), static_cast<const void*>(bytes));
  EXPECT_EQ(request->getName(), "TClientSocketSendDataRequest");
  EXPECT_EQ(raisedMessage([] { TClientSocketSendDataRequest r(nullptr, 3); }),
            "(TClientSocketSendDataRequest.Create) The buffer pointer is unassigned.");
  EXPECT_EQ(raisedMessage([&] { TClientSocketSendDataRequest r(bytes, 0); }),
            "(TClientSocketSendDataRequest.Create) The buffer length is less than or equal to 0.");
}

// A worker thread that serves send requests and signals the socket's stop event when it ends.
class TSendWorker : public TThread {
 public:
  // Created suspended, so the owner can set stopEvent before Execute runs.
  TSendWorker() : TThread(true) {}
  HANDLE stopEvent = 0;
  std::vector<std::string> requests;  // read after the stop event

 protected:
  void Execute() override {
    MSG m;
    // GetMessage returns 0 for WM_QUIT and -1 on failure; the comparison with 0 ends the loop in
    // both cases.
    while (GetMessage(&m, 0, 0, 0) > 0) {
      if (m.message != WM_SOCKET_SEND_DATA_REQUEST) continue;
      // Declared inside the loop, so the reference to the message's object is released before the
      // next message is fetched.
      IPtr<IPostMessageUserData> obj;
      threadMessageToUserDataIntf(m, obj);
      IPtr<IClientSocketSendDataRequest> request;
      if (Supports(obj, request)) requests.push_back(request->getAsString());
    }
    // Signalled once the loop is over, when no more requests can be added. The socket's destructor
    // waits for this event.
    SetEvent(stopEvent);
  }
};

TEST_F(DeluxeTest, MultiThreadedSendsGoToTheWorkerWhichIsStoppedOnDestroy) {
  startServer();
  // Declared outside the block so that it outlives the socket, whose destructor still needs the
  // thread.
  TSendWorker worker;
  hubtest::DebugCapture debug;
  {
    TWSocketClientDeluxe socket;
    socket.Name = "mt";
    connect(socket);
    socket.multiThreaded = true;
    socket.workerThreadID = worker.ThreadID();
    // Has to be set before Start, because Execute signals this handle when it ends.
    worker.stopEvent = socket.stopEvent();
    worker.Start();
    // The full length is returned as soon as the data is handed to the worker. The socket's own
    // send count stays at 0.
    EXPECT_EQ(socket.Send("abc", 3), 3);
    EXPECT_EQ(socket.sendOperations(), 0);  // nothing went out here
  }
  // The socket has already been destroyed at the end of the block, which told the worker to stop.
  // Joining the thread makes it safe to read its requests here.
  worker.WaitFor();
  EXPECT_EQ(worker.requests, std::vector<std::string>{"abc"});
  EXPECT_TRUE(debugHas(
      debug,
      "(TWSocketClientDeluxe.Destroy) The worker thread exited successfully for socket component "
      "named: mt"));
}

TEST_F(DeluxeTest, WorkerThatDoesNotStopIsReportedAfterThreeSeconds) {
  hubtest::DebugCapture debug;
  // The wait is measured on the virtual clock, so the test can ask for exactly 3000 ms.
  const uint64_t before = GetTickCount64();
  {
    TWSocketClientDeluxe socket;
    socket.Name = "stuck";
    socket.multiThreaded = true;
    // The destructor's wait must run out its time and then go on, so a worker that does not answer
    // delays the destruction but cannot block it for good.
    socket.workerThreadID = 0;  // no such thread: nobody signals
  }
  EXPECT_EQ(GetTickCount64() - before, 3000u);
  EXPECT_TRUE(debugHas(debug,
                       "(TWSocketClientDeluxe.Destroy) The worker thread did not exit propertly "
                       "for socket component "
                       "named: stuck"));
}

}  // namespace
