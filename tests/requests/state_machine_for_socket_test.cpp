// The socket state machine: socket events as results of the run, socket errors raised unless the
// step handles them, the end of a run aborting the socket; its exception; and the status frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/pumps.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "plat/socket_server.h"
#include "requests/frame_state_machine_status.h"
#include "requests/state_machine_for_sockets_error.h"
#include "requests/support/component_fixture.h"
#include "requests/vsi_state_machine_for_socket.h"
#include "transport/socket_error_texts.h"
#include "transport/socket_event_result.h"
#include "vcl/dialog_script.h"
#include "vcl/extctrls.h"

namespace {

using hubtest::pumpUntilIdle;

// Winsock's code for a refused connection. The same number stands as plain text in the message
// that expectRefusedConnectError compares, so the two belong together.
constexpr WORD WSAECONNREFUSED_CODE = 10061;

// What the active step saw of one socket event result.
struct SeenEvent {
  // Holds one of the SOCKET_EVENT_ values; the tests filter and compare the recorded events by it.
  uint8_t kind = 0;
  int32_t code = 0;
  // Both states are recorded for every result, but the tests compare them just for
  // SOCKET_EVENT_CHANGE_STATE.
  uint8_t oldState = 0;
  uint8_t newState = 0;
  std::string data;
  bool fromMachineSocket = false;
};

// A socket machine "smSocket" with one step "stepTalk" on a form, and a loopback peer.
class SocketMachineTest : public comptest::ComponentTest {
 protected:
  // Wires two observers around the machine: the exception hook fills offered, and the step's
  // result handler fills events. A test steers them through absorbErrors and onEvent, which are
  // read at the time of the call and so may be set after SetUp.
  void SetUp() override {
    ComponentTest::SetUp();
    // The form gets no owner, so TearDown has to free it. The machine and the step are created
    // with the form as owner and are not freed separately.
    form = Construct<TForm>(nullptr);
    form->SetName("frmRobotLink");
    machine = new TVSI_StateMachineForSocket(form);
    machine->SetName("smSocket");
    machine->SetParent(form);
    machine->vsi_Description = "socket conversation";
    machine->vsi_OnBgException = [this](TObject*, const Exception& E, bool& bRaise) {
      // The hook receives the exception by reference, so a clone is kept for checks made after the
      // call has ended. bRaise is left as it came unless the test absorbs errors.
      offered.push_back(E.Clone());
      if (absorbErrors) bRaise = false;
    };
    step = new TVSI_StateMachineStep(form);
    step->SetName("stepTalk");
    step->description = "talk to the peer";
    step->SetParent(machine);
    // Turns each socket event result into a SeenEvent. The status is assigned just when onEvent is
    // set; otherwise the step keeps the status it was handed.
    step->OnProcessResults = [this](TObject*, const IPtr<IPostMessageUserData>& intf,
                                    TStateMachineStepStatus& status, IPtr<IPostMessageUserData>&,
                                    IPtr<IErrorObject>&) {
      IPtr<ISocketEventResult> event;
      // Results that carry no socket event, such as the empty one of EventsOutsideARunAreDropped,
      // leave both events and the status untouched.
      if (!Supports<ISocketEventResult>(intf.get(), event)) return;
      // The initializers follow the field order of SeenEvent. The two states have the same type,
      // so swapping them would still compile. The data starts empty and is filled by the call
      // below.
      SeenEvent seen{event->getEventKind(),
                     event->getErrorCode(),
                     event->getOldState(),
                     event->getNewState(),
                     "",
                     event->getSender() == machine->getSocket()};
      getDataFromSocketEventResult(intf.get(), true, seen.data);
      events.push_back(seen);
      // The event is stored before the callback runs, so a condition that waits on events already
      // sees it even if the callback ends the run.
      if (onEvent) status = onEvent(seen);
    };

    server.Addr = "";
    // Port 0 lets the system choose a free port; serverPort reads the real number back once the
    // server listens.
    server.Port = "0";
    server.Listen();
    server.OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      // The client pointer is borrowed from the server and goes back to nullptr on disconnect.
      // Tests therefore wait for it to be set before they send.
      peer = client;
      // Appends instead of assigning, because TCP may deliver one sent text in several pieces.
      client->OnDataAvailable = [this](TWSocket* s, WORD) { peerReceived += s->ReceiveStr(); };
    };
    server.OnClientDisconnect = [this](TWSocketServer*, TWSocketClient*, WORD) {
      peer = nullptr;
      peerGone = true;
    };
  }
  // The run is ended while the form, machine and step still exist. The pump after Free delivers
  // messages that are still queued before the base fixture goes down.
  void TearDown() override {
    endRun();
    form->Free();
    pumpUntilIdle();
    ComponentTest::TearDown();
  }

  // Ends a run that is still going and waits for its request step to go.
  void endRun() {
    // A machine whose step has already finished needs no trigger, so calling this on an idle
    // machine passes straight through. The failing ASSERT leaves just this function, and TearDown
    // still frees the form.
    if (machine->isBusy()) machine->triggerSuccess(nullptr);
    ASSERT_TRUE(hubtest::serveUntil([&] { return !machine->isBusy(); }));
  }
  void connectTo(const std::string& port) {
    TWSocketExtendedControl* socket = machine->getSocket();
    socket->Addr = "127.0.0.1";
    socket->Port = port;
    // Connect merely starts the attempt. Success or refusal arrives later as a socket event, which
    // is why callers wait with serveUntil afterwards.
    socket->Connect();
  }
  std::string serverPort() const { return std::to_string(server.GetXPort()); }
  // The step connects to the peer when it executes.
  void connectOnExecute(const std::string& port) {
    // The port is captured by value because the handler runs after this function has returned. The
    // empty step result leaves the step active, so the socket events that follow still find a step
    // to go to.
    step->OnExecute = [this, port](TObject*) {
      connectTo(port);
      return IPtr<IStateMachineStepResult>();
    };
  }
  void run() {
    machine->executeRegular(manager, resource, false);
    // Pumping to idle gets the step executed, but it does not wait for the network. Tests that
    // need a socket event wait for it separately.
    pumpUntilIdle();
  }
  bool seen(uint8_t kind) const {
    for (const SeenEvent& e : events)
      if (e.kind == kind) return true;
    return false;
  }
  // State changes are left out so that a test can compare the exact order of the remaining kinds
  // without listing every transition in between.
  std::vector<uint8_t> kindsWithoutStateChanges() const {
    std::vector<uint8_t> kinds;
    for (const SeenEvent& e : events)
      if (e.kind != SOCKET_EVENT_CHANGE_STATE) kinds.push_back(e.kind);
    return kinds;
  }
  // A port on which nobody listens.
  static std::string closedPort() {
    // Listening on port 0 yields a real port number, which is read before Close. After Close the
    // probe no longer listens there, so a connect to that port is refused.
    TWSocketServer probe;
    probe.Addr = "";
    probe.Port = "0";
    probe.Listen();
    const std::string port = std::to_string(probe.GetXPort());
    probe.Close();
    return port;
  }
  // Gives nullptr when the exception is of another class, has no error object, or carries a detail
  // of another type.
  static TStateMachineForSocketsErrorDetail* detailOf(const Exception& E) {
    auto* error = dynamic_cast<const EStateMachineForSockets*>(&E);
    if (!error || !error->ErrorObject) return nullptr;
    return dynamic_cast<TStateMachineForSocketsErrorDetail*>(
        error->ErrorObject->getErrorDetailObject());
  }

  // The socket error of a refused connect as the hook saw it, and raised on when it was not
  // absorbed.
  void expectRefusedConnectError(bool raised) {
    // Has to be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(offered.empty());
    const Exception& first = *offered.front();
    EXPECT_EQ(first.ClassName(), "EStateMachineForSockets");
    // The text joins the machine name, the step name, the step's description prefixed with
    // "smSocket.stepTalk: ", and the code with its message. Changing a name or description in
    // SetUp changes this expectation as well.
    EXPECT_EQ(first.Message,
              "Socket error occurred for the state machine named: smSocket\r\n"
              "    Active step name and description: stepTalk, smSocket.stepTalk: talk to the "
              "peer\r\n\r\nError code and message: 10061, " +
                  socketErrorToString(WSAECONNREFUSED_CODE));
    TStateMachineForSocketsErrorDetail* detail = detailOf(first);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->getStateMachine(), machine);
    EXPECT_EQ(detail->getErrorCode(), WSAECONNREFUSED_CODE);
    EXPECT_EQ(detail->getErrorMessage(), socketErrorToString(WSAECONNREFUSED_CODE));
    EXPECT_EQ(detail->getEventName(), "ourOnSessionConnected");
    std::string type;
    // The cast to a reference would throw on a wrong type, but detailOf has just returned a
    // detail, which it does for this class alone.
    dynamic_cast<const EStateMachineForSockets&>(first).ErrorObject->getErrorType(type);
    EXPECT_EQ(type, "STATEM_SOCKET_ERROR");
    if (raised) {
      // Raised out of the socket's event, it comes back as the socket's background exception.
      ASSERT_FALSE(appErrors.empty());
      // rfind with position 0 can match at the start only, so a result of 0 means "begins with".
      // The rest of the nested message is not compared here, as the hook's copy was checked in
      // full above.
      EXPECT_EQ(appErrors.front().rfind(
                    "Background Exception occurred raised by socket for the state machine named: "
                    "smSocket\r\n    Active step name and description: stepTalk, "
                    "smSocket.stepTalk: talk to the peer\r\n\r\nException class name and error "
                    "message: EStateMachineForSockets, Socket error occurred for the state "
                    "machine named: smSocket",
                    0),
                0u)
          << appErrors.front();
    } else {
      EXPECT_TRUE(appErrors.empty());
    }
  }

  TForm* form = nullptr;
  TVSI_StateMachineForSocket* machine = nullptr;
  TVSI_StateMachineStep* step = nullptr;
  TWSocketServer server;
  TWSocketClient* peer = nullptr;
  bool peerGone = false;
  std::string peerReceived;
  std::vector<SeenEvent> events;
  // While this is empty, the result handler records events and leaves the step's status alone.
  std::function<TStateMachineStepStatus(const SeenEvent&)> onEvent;
  std::vector<std::unique_ptr<Exception>> offered;  // what reached vsi_OnBgException
  bool absorbErrors = false;
};

// A whole conversation: each socket event reaches the active step as a result of its kind, with
// the machine's socket as sender and the received bytes in the buffer.
TEST_F(SocketMachineTest, SocketEventsReachTheActiveStepAsResultsOfTheirKind) {
  connectOnExecute(serverPort());
  onEvent = [this](const SeenEvent& e) -> TStateMachineStepStatus {
    // Sending from within the connected event is what leads to the data-sent event. The
    // in-progress status keeps the same step active for all the later events.
    if (e.kind == SOCKET_EVENT_SESSION_CONNECTED) machine->getSocket()->sendText("ping");
    return STEP_STATUS_IN_PROGRESS;
  };
  run();
  // The two ends progress independently: the peer may have the bytes before the machine reports
  // them as sent, or the reverse. Both are awaited before the next action.
  ASSERT_TRUE(
      hubtest::serveUntil([&] { return peer && peerReceived == "ping" && seen(SOCKET_EVENT_DATA_SENT); }));
  // The bytes 0x80 and 0xFF are not valid UTF-8, so the comparison below also shows that received
  // data passes through as raw bytes.
  peer->SendStr("hello \x80\xFF");
  ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_DATA_AVAILABLE); }));
  peer->Close();
  ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_SESSION_CLOSED); }));
  // The lookup runs on a closed socket while the step is still active. Each action in this test
  // waits for the event of the one before, which makes the order compared below predictable.
  machine->getSocket()->DnsLookup("127.0.0.1");
  ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_DNS_LOOKUP_DONE); }));

  EXPECT_EQ(kindsWithoutStateChanges(),
            (std::vector<uint8_t>{SOCKET_EVENT_SESSION_CONNECTED, SOCKET_EVENT_DATA_SENT,
                                  SOCKET_EVENT_DATA_AVAILABLE, SOCKET_EVENT_SESSION_CLOSED,
                                  SOCKET_EVENT_DNS_LOOKUP_DONE}));
  for (const SeenEvent& e : events) {
    // The kind is a uint8_t and would be printed as a character without the conversion to int.
    EXPECT_TRUE(e.fromMachineSocket) << int(e.kind);
    EXPECT_EQ(e.code, 0) << int(e.kind);
    if (e.kind == SOCKET_EVENT_DATA_AVAILABLE) {
      EXPECT_EQ(e.data, "hello \x80\xFF");
    }
  }
  // The state changes carry both states, the connect's among them.
  bool sawConnecting = false, sawConnected = false;
  for (const SeenEvent& e : events) {
    if (e.kind != SOCKET_EVENT_CHANGE_STATE) continue;
    EXPECT_NE(e.oldState, e.newState);
    sawConnecting |= e.newState == wsConnecting;
    // Demands one event that goes directly from connecting to connected; two separate events
    // touching these states would not count.
    sawConnected |= e.oldState == wsConnecting && e.newState == wsConnected;
  }
  EXPECT_TRUE(sawConnecting);
  EXPECT_TRUE(sawConnected);
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(appErrors.empty());
}

// A refused connect: raised as a socket error unless the step handles socket errors, in which
// case the step gets the "Session Connected" result with the code; a hook that absorbs the error
// also leaves the result in place.
TEST_F(SocketMachineTest, FailedConnectIsRaisedUnlessTheStepOrTheHookHandlesIt) {
  // The error is raised just in the row where neither the step nor the hook deals with it.
  struct Case {
    const char* name;
    bool handledByStep;
    bool hookAbsorbs;
    bool raised;
  };
  for (const Case& c :
       {Case{"raised", false, false, true}, Case{"step handles", true, false, false},
        Case{"hook absorbs", false, true, false}}) {
    SCOPED_TRACE(c.name);
    // All three cases share one fixture, so records of the previous case would otherwise satisfy
    // the wait below at once.
    events.clear();
    offered.clear();
    appErrors.clear();
    step->isSocketErrorHandledByStep = c.handledByStep;
    absorbErrors = c.hookAbsorbs;
    connectOnExecute(closedPort());
    run();
    // A case ends in one of two ways: the closed event reaches the step, or the raised error lands
    // in appErrors. The pump afterwards lets trailing events arrive before anything is checked.
    ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_SESSION_CLOSED) || !appErrors.empty(); }));
    pumpUntilIdle();

    // When the error is raised, the step gets no connected result; in the other two cases it gets
    // one that carries the code 10061.
    EXPECT_EQ(seen(SOCKET_EVENT_SESSION_CONNECTED), !c.raised);
    for (const SeenEvent& e : events)
      if (e.kind == SOCKET_EVENT_SESSION_CONNECTED) {
        EXPECT_EQ(e.code, WSAECONNREFUSED_CODE);
      }
    if (c.handledByStep) {
      // An error that the step handles is not even offered to the hook.
      EXPECT_TRUE(offered.empty());
      EXPECT_TRUE(appErrors.empty());
    } else {
      expectRefusedConnectError(c.raised);
    }
    // The refused connect does not end the run. Without this the machine would still be busy when
    // the next case executes it.
    endRun();
  }
}

// Events outside a run are dropped, the error event does nothing at all, and no socket error is
// raised without an active step.
TEST_F(SocketMachineTest, EventsOutsideARunAreDropped) {
  // Unlike connectOnExecute, this returns a built step result, so the run finishes by itself and
  // leaves no active step.
  step->OnExecute = [](TObject* Sender) {
    return static_cast<TVSI_StateMachineStep*>(Sender)->buildStepResult(
        IPtr<IPostMessageUserData>());
  };
  run();
  ASSERT_TRUE(hubtest::serveUntil([&] { return !machine->isBusy(); }));
  ASSERT_EQ(machine->activeStep(), nullptr);
  const size_t before = manager->results.size();

  connectTo(serverPort());
  ASSERT_TRUE(hubtest::serveUntil([&] { return peer != nullptr; }));
  peer->SendStr("unasked");
  // The bytes still land in the receive buffer although no result is posted. Waiting for them
  // proves that the data really arrived before the result count is compared.
  ASSERT_TRUE(hubtest::serveUntil([&] { return machine->getReceiveBuffer()->getByteCount() > 0; }));
  machine->ourOnError(machine->getSocket());
  // Drops the live connection so that the same socket can start the next, refused connect.
  machine->getSocket()->Abort();
  connectTo(closedPort());
  ASSERT_TRUE(hubtest::serveUntil([&] { return machine->getSocket()->State() == wsClosed; }));
  pumpUntilIdle();
  EXPECT_EQ(manager->results.size(), before);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(appErrors.empty());
}

// Data-available with nothing for the buffer posts nothing; the error event posts kind 8 with the
// socket's last error and always runs the error handling.
TEST_F(SocketMachineTest, DataAvailableWithoutBytesPostsNothingAndErrorPostsKindEight) {
  connectOnExecute(serverPort());
  // With the step handling errors, the first ourOnError call below posts its result without
  // raising.
  step->isSocketErrorHandledByStep = true;
  run();
  ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_SESSION_CONNECTED); }));
  const size_t before = manager->results.size();
  // The peer has sent nothing, so there are no bytes to pass on. The count of all results is
  // compared, which would reveal a posted result of whatever kind.
  machine->ourOnDataAvailable(machine->getSocket(), 0);
  pumpUntilIdle();
  EXPECT_EQ(manager->results.size(), before);

  machine->ourOnError(machine->getSocket());
  pumpUntilIdle();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, SOCKET_EVENT_ERROR);
  EXPECT_EQ(events.back().code, machine->getSocket()->LastError());

  step->isSocketErrorHandledByStep = false;
  // Called directly instead of from a socket event, the error comes straight back to the caller
  // and not through appErrors.
  EXPECT_EQ(raisedMessage([&] {
              machine->ourOnError(machine->getSocket());
            }).rfind("Socket error occurred for the state machine named: smSocket", 0),
            0u);
  // One entry, not two: the earlier ourOnError call, made while the step handled errors, did not
  // reach the hook.
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(detailOf(*offered.front())->getEventName(), "ourOnError");
}

// The end of a run aborts the socket and drops what the step left in the buffer, so the next run
// starts closed and empty.
TEST_F(SocketMachineTest, FinalizeAbortsTheSocket) {
  connectOnExecute(serverPort());
  onEvent = [this](const SeenEvent& e) {
    // Puts the received text back into the buffer on purpose, so that there is something for the
    // end of the run to drop. The success status returned below then ends the run.
    if (e.kind == SOCKET_EVENT_DATA_AVAILABLE) machine->getReceiveBuffer()->assignString(e.data);
    return e.kind == SOCKET_EVENT_DATA_AVAILABLE ? STEP_STATUS_SUCCEEDED : STEP_STATUS_IN_PROGRESS;
  };
  run();
  ASSERT_TRUE(hubtest::serveUntil([&] { return peer != nullptr; }));
  peer->SendStr("left over");
  // peerGone shows that the abort reached the other end, beyond the machine's own view of its
  // state.
  ASSERT_TRUE(hubtest::serveUntil([&] { return !machine->isBusy() && peerGone; }));
  EXPECT_EQ(machine->getSocket()->State(), wsClosed);
  EXPECT_EQ(machine->getReceiveBuffer()->getByteCount(), 0);
  EXPECT_TRUE(appErrors.empty());
}

// A background exception of the socket: refused without exception object, raised with the
// designed text and detail when the step leaves socket errors to the machine, and kept from
// closing the socket when it is handled.
TEST_F(SocketMachineTest, BackgroundExceptionsOfTheSocket) {
  EXPECT_EQ(raisedMessage([&] { machine->raiseSocketErrorIfNotHandledByStep("x", nullptr); }),
            "(TVSI_StateMachineForSocket.raiseSocketErrorIfNotHandledByStep) The exception object "
            "is unassigned.");
  EBufferOverflow overflow("the buffer is full");
  // Starts as false so that the true checked in the catch block must have been set before the
  // exception was thrown.
  bool canClose = false;

  connectOnExecute(serverPort());
  run();
  ASSERT_TRUE(hubtest::serveUntil([&] { return seen(SOCKET_EVENT_SESSION_CONNECTED); }));
  // Caught by hand because the test needs the exception's error object and detail, not just its
  // message.
  try {
    machine->ourOnBgException(machine->getSocket(), overflow, canClose);
    ADD_FAILURE() << "not raised";
  } catch (const EStateMachineForSockets& e) {
    EXPECT_TRUE(canClose);
    EXPECT_EQ(e.Message,
              "Background Exception occurred raised by socket for the state machine named: "
              "smSocket\r\n    Active step name and description: stepTalk, smSocket.stepTalk: "
              "talk to the peer\r\n\r\nException class name and error message: EBufferOverflow, "
              "the buffer is full");
    std::string text;
    e.ErrorObject->getErrorMessage(text);
    EXPECT_EQ(text, "the buffer is full");
    e.ErrorObject->getExceptionClassName(text);
    EXPECT_EQ(text, "EBufferOverflow");
    EXPECT_TRUE(e.ErrorObject->isException());
    TStateMachineForSocketsErrorDetail* detail = detailOf(e);
    ASSERT_NE(detail, nullptr);
    // A background exception is not a socket error, so the detail carries code 0 and "(none)"
    // while the error object holds the exception's own class and text.
    EXPECT_EQ(detail->getErrorCode(), 0);
    EXPECT_EQ(detail->getErrorMessage(), "(none)");
    EXPECT_EQ(detail->getEventName(), "ourOnBgException");
  }
  ASSERT_EQ(offered.size(), 1u) << "offered to the hook first";
  // The hook sees the original exception; the longer text with machine and step names belongs to
  // the one raised afterwards.
  EXPECT_EQ(offered.front()->Message, "the buffer is full");

  step->isSocketErrorHandledByStep = true;
  // canClose still holds true from the first call, so the false below is set by this call. The
  // unchanged count shows that the hook was not asked.
  machine->ourOnBgException(machine->getSocket(), overflow, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(offered.size(), 1u);
}

// The socket is named after the machine when loading ends (unless it has a name), and logs to
// the machine's memo.
TEST_F(SocketMachineTest, SocketNameAndMemoLog) {
  // The pair stands in for the loading of a form. The machine's name plus "_socket" gives
  // "smSocket_socket"; the second round shows that a name already set is kept.
  machine->BeginLoading();
  machine->EndLoading();
  EXPECT_EQ(machine->getSocket()->Name, "smSocket_socket");
  machine->getSocket()->Name = "mySocket";
  machine->BeginLoading();
  machine->EndLoading();
  EXPECT_EQ(machine->getSocket()->Name, "mySocket");

  auto* memo = new TMemo(form);
  memo->SetParent(form);
  machine->setMemoLog(memo);
  EXPECT_EQ(machine->getSocket()->memoLog, memo->Lines());
  // The socket holds the memo's Lines, which go away with the memo, so the machine has to clear
  // the pointer when the memo is freed.
  memo->Free();
  EXPECT_EQ(machine->getSocket()->memoLog, nullptr);
  EXPECT_EQ(machine->getReceiveBuffer()->getByteCount(), 0);
}

// Each row has exactly one bad argument, so each message belongs to one check. The text " \t"
// shows that blanks alone count as empty, and the cast on nullptr selects the constructor that
// takes an exception.
TEST(StateMachineForSocketsError, RefusalsOfTheConstructors) {
  // A detail without a state machine is accepted here, so the refusals below come from the
  // exception's constructors alone.
  IPtr<TStateMachineForSocketsErrorDetail> detail(
      new TStateMachineForSocketsErrorDetail(nullptr, 1, "m", "e"));
  Exception cause("cause");
  const IPtr<TStateMachineForSocketsErrorDetail> none;
  struct Case {
    std::function<void()> make;
    const char* message;
  };
  for (const Case& c : {
           Case{[&] { EStateMachineForSockets(" \t", detail); },
                "(EStateMachineForSockets.Create::1) The error message is empty."},
           Case{[&] { EStateMachineForSockets("text", none); },
                "(EStateMachineForSockets.Create::1) The error detail object is unassigned."},
           Case{[&] { EStateMachineForSockets(static_cast<const Exception*>(nullptr), detail); },
                "(EStateMachineForSockets.Create::2) The Exception object is not assigned."},
           Case{[&] { EStateMachineForSockets(&cause, none); },
                "(EStateMachineForSockets.Create::2) The error detail object is unassigned."},
       })
    EXPECT_EQ(raisedMessage(c.make), c.message);
}

// ---------------- the status frame ----------------

class StatusFrameTest : public comptest::ComponentTest {
 protected:
  // The scripted dialog service is installed before the frame exists, so a warning from the frame
  // goes to the script. TearDown removes it after the form is gone.
  void SetUp() override {
    ComponentTest::SetUp();
    script = std::make_shared<vcl::DialogScript>();
    vcl::setDialogService(script);
    form = Construct<TForm>(Application);
    form->SetName("frmServer");
    frame = new TframeStateMachineStatus(form);
    frame->SetName("frameStateMachineStatus1");
    frame->SetParent(form);
  }
  void TearDown() override {
    form->Free();
    vcl::setDialogService(nullptr);
    ComponentTest::TearDown();
  }
  // The form owns the machine while parent may be a control deeper down, which lets a test nest a
  // machine. The description is set to the name.
  template <class M>
  M* addMachine(const char* name, TWinControl* parent, int32_t timeOut) {
    auto* m = new M(form);
    m->SetName(name);
    m->SetParent(parent);
    m->vsi_Description = name;
    m->vsi_TimeOutSeconds = timeOut;
    return m;
  }
  // The frame initializes itself on the posted start-up message, so machines and scripted dialogs
  // have to be in place before this is called.
  void startUp() {
    postFrameStartUpMessage(form);
    pumpUntilIdle();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> lines;
    TStrings* l = frame->frameMessageNormDiagError1->memoMessages->Lines();
    for (int i = 0; i < l->Count(); ++i) lines.push_back(l->Get(i));
    return lines;
  }
  // The seven lines for a machine without an active step. idle("smPlain", 30) has "Time-out
  // seconds: 30" as its fourth line, while the step's time-out stays 0 in the last.
  static std::vector<std::string> idle(const std::string& name, int32_t timeOut) {
    return {"----------------------------------------------------",
            ">>>>>>>>>>>>>>>>>>>>>> " + name + " <<<<<<<<<<<<<<<<<<<<<<<",
            "Active: false",
            "Time-out seconds: " + std::to_string(timeOut),
            "Active Step (AS)     : (none)",
            "AS> Description      : (none)",
            "AS> Time-out seconds : 0"};
  }

  std::shared_ptr<vcl::DialogScript> script;
  TForm* form = nullptr;
  TframeStateMachineStatus* frame = nullptr;
};

// The frame finds every machine of its form at any depth, then writes their state once a second:
// idle machines with "(none)" lines, a busy one with its active step.
TEST_F(StatusFrameTest, DumpsEveryMachineOfTheFormOnceASecond) {
  auto* plain = addMachine<TVSI_StateMachine>("smPlain", form, 30);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* socketMachine = addMachine<TVSI_StateMachineForSocket>("smSocket", panel, 0);
  auto* step = new TVSI_StateMachineStep(form);
  step->SetName("stepWait");
  step->description = "wait for the peer";
  step->timeoutSeconds = 7;
  // The handler gives no result, so the step keeps waiting and the machine stays busy until
  // triggerSuccess below.
  step->OnTimer = [](TObject*) { return IPtr<IStateMachineStepResult>(); };
  step->SetParent(plain);
  // Left there so that the empty memo checked after start-up proves that initialization clears it.
  frame->frameMessageNormDiagError1->memoErrorMessages->Lines()->Add("old");

  startUp();
  ASSERT_TRUE(frame->isInitialized());
  EXPECT_EQ(frame->monitoredStateMachines(),
            (std::vector<TVSI_StateMachine*>{plain, socketMachine}));
  EXPECT_TRUE(frame->timUpdateOnceASecond->Enabled());
  EXPECT_EQ(frame->frameMessageNormDiagError1->getExtText(), frame->JvExtendedTextAttributes1);
  EXPECT_EQ(frame->frameMessageNormDiagError1->memoErrorMessages->Lines()->Count(), 0);
  EXPECT_TRUE(messages().empty());

  // 999 ms must write nothing; the single further millisecond completes the second and brings the
  // first dump.
  clock_->advance(999);
  EXPECT_TRUE(messages().empty());
  clock_->advance(1);
  std::vector<std::string> expected = idle("smPlain", 30);
  // The machines are written in the order of monitoredStateMachines, giving 7 + 7 = 14 lines.
  for (const std::string& line : idle("smSocket", 0)) expected.push_back(line);
  EXPECT_EQ(messages(), expected);

  plain->executeRegular(manager, resource, false);
  pumpUntilIdle();
  ASSERT_TRUE(plain->isBusy());
  clock_->advance(1000);
  expected = {"----------------------------------------------------",
              ">>>>>>>>>>>>>>>>>>>>>> smPlain <<<<<<<<<<<<<<<<<<<<<<<",
              "Active: true",
              "Time-out seconds: 30",
              "Active Step (AS)     : stepWait",
              "AS> Description      : smPlain.stepWait: wait for the peer",
              "AS> Time-out seconds : 7"};
  for (const std::string& line : idle("smSocket", 0)) expected.push_back(line);
  EXPECT_EQ(messages(), expected) << "each tick starts afresh";
  EXPECT_TRUE(script->verify().empty());

  // Ends the run that the empty timer results kept open, before the checks on removal and
  // shut-down.
  plain->triggerSuccess(nullptr);
  pumpUntilIdle();
  // A freed machine has to leave the list, since the next tick would otherwise read a dangling
  // pointer.
  socketMachine->Free();
  EXPECT_EQ(frame->monitoredStateMachines(), (std::vector<TVSI_StateMachine*>{plain}));
  cleanUpApplication(TDynamicRegObjHolderArray{});
  EXPECT_FALSE(frame->timUpdateOnceASecond->Enabled()) << "the shut-down notification stops it";
}

// Finding no machine still counts as initialized: the frame warns once and leaves its timer off.
TEST_F(StatusFrameTest, FormWithoutMachinesWarnsAndNeverStartsTheTimer) {
  // The expected dialog and its answer are scripted before the start-up that shows it.
  script->expect("State Machine Status Frame Warning")
      .withText(
          "No state machines found to monitor for the state machine status frame named: "
          "frameStateMachineStatus1")
      .answer(IDOK);
  startUp();
  EXPECT_TRUE(script->verify().empty());
  EXPECT_TRUE(frame->isInitialized());
  EXPECT_FALSE(frame->timUpdateOnceASecond->Enabled());
  ASSERT_EQ(script->shown().size(), 1u);
  EXPECT_EQ(script->shown()[0].request.owner, HWND(0));
  EXPECT_EQ(script->shown()[0].request.icon, vcl::DialogIcon::Warning);
  // A second start-up changes nothing and warns no more.
  startUp();
  EXPECT_EQ(script->shown().size(), 1u);
}

TEST_F(StatusFrameTest, FrameWithoutFormIsRefused) {
  auto* loose = new TframeStateMachineStatus(nullptr);
  // The handler is called directly with a hand-made message, because there is no form through
  // which to post one.
  TMessage m{WM_FRAMESTARTUP, 0, 0, 0};
  EXPECT_EQ(raisedMessage([&] { loose->WMInitialize(m); }),
            "(TframeStateMachineStatus.WMInitialize) Unable to find our parent form.");
  // The refusal leaves the frame uninitialized. With no owner to do it, the test frees the frame
  // itself.
  EXPECT_FALSE(loose->isInitialized());
  loose->Free();
}

}  // namespace
