#include "transport/socket_server_extended.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/job_server_peer.h"
#include "common/raised.h"
#include "common/real_time.h"
#include "common/virtual_time.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/port_tables.h"
#include "plat/support/privileges.h"
#include "plat/windows.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/received_frame.h"
#include "transport/socket_error_texts.h"
#include "vcl/application.h"

namespace {

using hubtest::JobServerPeer;
using hubtest::pumpUntil;

// Port tables for the tests: empty, or the machine's own with the owner of every row replaced.
class FixturePortTables : public plat::PortTableSource {
 public:
  bool empty = false;
  std::optional<uint32_t> uid;

  bool tcpTable(std::vector<plat::TcpTableRow>& rows) override {
    rows.clear();
    if (empty) return true;
    if (!real_.tcpTable(rows)) return false;
    if (uid)
      for (auto& r : rows) r.uid = *uid;
    return true;
  }
  bool udpTable(std::vector<plat::UdpTableRow>& rows) override {
    rows.clear();
    return empty || real_.udpTable(rows);
  }

 private:
  plat::ProcNetPortTables real_;
};

// A received frame as the window got it.
struct Posted {
  WPARAM wParam = 0;
  IPtr<INewPipeMessageFromDataLink> frame;
};

std::string serverReadLog(const std::string& suffix = "") {
  std::string data;
  plat::readWholeFile(errorsLogFileName(suffix), data);
  return data;
}

constexpr const char* kPortLog =
    "Port number chosen for receiving incoming connections from Remote Job Servers is: ";
constexpr const char* kAllotedText =
    "(TSocketClientExtended.onTimer) Remote Application failed to identify itself in the alloted "
    "time.";

class SocketServerExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::setPortTables(tables_);
    Application->OnException = [this](TObject*, const Exception& e) {
      appErrors_.push_back(e.ClassName() + ": " + e.Message);
    };
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_NEW_PIPE_MESSAGE) return;
      const WPARAM wParam = m.WParam;
      IPtr<IPostMessageUserData> obj;
      parsePostedMessageData(m, WM_NEW_PIPE_MESSAGE, obj);
      Posted p{wParam, nullptr};
      Supports(obj, p.frame);
      posted_.push_back(p);
      if (onPosted_) onPosted_(p);
    });
    useServer(std::make_unique<TSocketServerExtended>());
  }
  // The server under test, hooked to the fixture's window and logs.
  void useServer(std::unique_ptr<TSocketServerExtended> server) {
    server_ = std::move(server);
    server_->OnSocketLogLine = [this](TSocketClientExtended* client, const std::string& text) {
      logLines_.push_back((client ? "client: " : "server: ") + text);
    };
    server_->OnClientCreate = [this](TWSocketServer*, TWSocketClient* client) {
      static_cast<TSocketClientExtended*>(client)->windowHandle = window_;
    };
  }
  void TearDown() override {
    server_.reset();
    DeallocateHWnd(window_);
    plat::setPortTables(nullptr);
    vcl::resetApplication();
  }

  int32_t listen() { return server_->startListening(0); }

  // The one connection of the server.
  TSocketClientExtended* client() {
    EXPECT_EQ(server_->ClientCount(), 1);
    return server_->ClientCount() == 1 ? static_cast<TSocketClientExtended*>(server_->Client(0))
                                       : nullptr;
  }
  TExtendedResourceID clientResourceID() {
    TExtendedResourceID id;
    if (auto* c = client()) c->getExtendedResourceID(id);
    return id;
  }
  // A peer connected and identified.
  void connectIdentified(JobServerPeer& peer) {
    ASSERT_TRUE(peer.connect(server_->State() == wsListening ? server_->GetXPort() : listen()));
    ASSERT_TRUE(pumpUntil([&] { return client() && client()->isIdentified(); }));
  }
  bool logged(const std::string& text) const {
    for (const auto& l : logLines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  hubtest::VirtualTime clock_;
  std::shared_ptr<FixturePortTables> tables_ = std::make_shared<FixturePortTables>();
  HWND window_ = 0;
  std::unique_ptr<TSocketServerExtended> server_;
  std::vector<Posted> posted_;
  std::function<void(const Posted&)> onPosted_;
  std::vector<std::string> logLines_;
  std::vector<std::string> appErrors_;
};

TEST_F(SocketServerExtendedTest, StartListeningTakesTheFirstFreePortAndLogsIt) {
  tables_->empty = true;  // no port in use: the search gives 10000
  const int32_t port = listen();
  // 10000, unless another process on the machine holds it: then the search goes on.
  EXPECT_GE(port, 10000);
  EXPECT_EQ(server_->Addr, "127.0.0.1");
  EXPECT_EQ(server_->GetXAddr(), "127.0.0.1");
  EXPECT_EQ(server_->GetXPort(), port);
  ASSERT_EQ(logLines_.size(), 1u);
  EXPECT_EQ(logLines_[0], std::string("server: ") + kPortLog + IntToStr(port));

  // A second server reads the same empty tables: the port taken meanwhile is passed over.
  TSocketServerExtended second;
  const int32_t next = second.startListening(0);
  EXPECT_GT(next, port);
  EXPECT_EQ(second.GetXPort(), next);

  JobServerPeer peer;
  EXPECT_TRUE(peer.connect(port));
}

TEST_F(SocketServerExtendedTest, IdentityWithinTheCountdownIsPostedAs1201) {
  JobServerPeer peer;
  peer.answerIdentityRequests = false;
  ASSERT_TRUE(peer.connect(listen()));
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));
  EXPECT_EQ(client()->connectionType(), ctIncoming);
  EXPECT_FALSE(client()->isIdentified());

  clock_->advance(3999);  // three ticks gone: still in time until the fourth
  ASSERT_TRUE(peer.connected());
  peer.sendIdentityResult("{LAUNCH-1}");
  ASSERT_TRUE(pumpUntil([&] { return !posted_.empty(); }));

  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].wParam, POSTED_WPARAM_INTERFACE);
  ASSERT_TRUE(posted_[0].frame);
  auto header = posted_[0].frame->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  EXPECT_EQ(header->getPipeRequestType(), PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  EXPECT_EQ(header->getPipeRequestID(), "{LAUNCH-1}");
  TExtendedResourceID from;
  posted_[0].frame->getExtendedResourceID(from);
  EXPECT_EQ(from.exeFileName, peer.identity().exeFileName);
  EXPECT_EQ(from.applicationTemporaryID, peer.identity().applicationTemporaryID);
  EXPECT_EQ(from.processID, peer.identity().processID);
  EXPECT_EQ(from.resourceID, client()->resourceID());
  EXPECT_TRUE(client()->isIdentified());

  // The countdown is over: much later the connection is still there.
  clock_->advance(10000);
  EXPECT_TRUE(peer.connected());
  EXPECT_EQ(server_->ClientCount(), 1);
  EXPECT_TRUE(appErrors_.empty());

  // Frames of an identified peer go on to the window.
  peer.sendHeartbeat("{H-1}");
  ASSERT_TRUE(pumpUntil([&] { return posted_.size() == 2; }));
  EXPECT_EQ(posted_[1].frame->getHeaderFields()->getPipeRequestID(), "{H-1}");
}

TEST_F(SocketServerExtendedTest, FramesBeforeIdentificationAreDropped) {
  JobServerPeer peer;
  peer.answerIdentityRequests = false;
  ASSERT_TRUE(peer.connect(listen()));
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));

  peer.sendRequest(PIPE_REQUEST_TYPE_GENERIC, "{REQ-1}");
  peer.sendHeartbeat("{H-1}");
  peer.send(peer.frame(JobServerPeer::newHeader(PIPE_MESSAGE_ID_SERVER_IS_READY),
                       encodeApplicationIdentity(peer.identity())));
  peer.settle();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(peer.received().size(), 1u);  // only the identity request: no answer
  EXPECT_TRUE(peer.connected());
  EXPECT_FALSE(client()->isIdentified());

  // Then the identity: exactly that frame is posted.
  peer.sendIdentityResult();
  ASSERT_TRUE(pumpUntil([&] { return !posted_.empty(); }));
  peer.settle();
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_TRUE(posted_[0].frame->getHeaderFields()->isApplicationIdentityResult());
}

TEST_F(SocketServerExtendedTest, PeerThatNeverIdentifiesIsDroppedAtTheFourthTick) {
  JobServerPeer peer;
  peer.answerIdentityRequests = false;
  ASSERT_TRUE(peer.connect(listen()));
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, PIPE_REQUEST_TYPE_APPLICATION_IDENTITY));

  clock_->advance(3999);
  peer.settle();
  EXPECT_TRUE(peer.connected());
  EXPECT_TRUE(appErrors_.empty());

  clock_->advance(1);
  ASSERT_TRUE(peer.waitForClose());
  EXPECT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; }));

  const std::string report =
      "\r\nConnection Type: Incoming"
      "\r\nRemote Application ID: (ExeName not set yet:Temp ID not set yet) Socket error.  Details "
      "below."
      "\r\n\r\nException class name (if any): "
      "\r\nError Code: No socket error occurred (ErrCode = 0)"
      "\r\nError Message: " +
      std::string(kAllotedText) + "\r\n";
  EXPECT_NE(serverReadLog().find(report), std::string::npos) << serverReadLog();
  EXPECT_TRUE(logged(report));
  ASSERT_EQ(appErrors_.size(), 1u);
  EXPECT_EQ(appErrors_[0], "ESocketExtendedError: " + report);
  EXPECT_TRUE(posted_.empty());
}

TEST_F(SocketServerExtendedTest, SendingToAClosedConnectionFailsAndLogsIt) {
  JobServerPeer peer;
  connectIdentified(peer);
  const TExtendedResourceID id = clientResourceID();
  EXPECT_TRUE(server_->hasConnectionForResourceID(id));
  const std::string values =
      "jobserver-peer, " + peer.identity().applicationTemporaryID + ", " + id.resourceID;

  // Closed here, still in the list until its close event: not connected.
  client()->Close();
  EXPECT_FALSE(server_->sendPipeMessageToRemoteClient(id, "frame"));
  EXPECT_NE(
      serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG)
          .find("(TSocketServerExtended.sendPipeMessageToRemoteClient) the Socket handling the "
                "application with the following Exe name, application ID, and resource ID is not "
                "currently connected: " +
                values),
      std::string::npos)
      << serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG);

  // Gone from the list: no socket.
  ASSERT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; }));
  EXPECT_TRUE(peer.waitForClose());
  EXPECT_FALSE(server_->hasConnectionForResourceID(id));
  EXPECT_FALSE(server_->sendPipeMessageToRemoteClient(id, "frame"));
  EXPECT_NE(
      serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG)
          .find("(TSocketServerExtended.sendPipeMessageToRemoteClient) no Socket was found for the "
                "application with the following Exe name, applicaiton ID, and resource ID "
                "(closed?): " +
                values),
      std::string::npos)
      << serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG);
  EXPECT_TRUE(logged("client: Session closed"));
}

TEST_F(SocketServerExtendedTest, LookupIsByResourceIDOnlyAndBroadcastIsRefused) {
  JobServerPeer peer;
  connectIdentified(peer);
  TExtendedResourceID id = clientResourceID();
  id.exeFileName = "someone-else";
  id.applicationTemporaryID = "{OTHER}";
  EXPECT_EQ(server_->findClientByResourceID(id), client());
  id.resourceID = "{NO-SUCH-CONNECTION}";
  EXPECT_EQ(server_->findClientByResourceID(id), nullptr);
  EXPECT_EQ(
      raisedMessage([&] { server_->sendBroadcastMessageToRemoteClient(clientResourceID(), "x"); }),
      "(TSocketServerExtended.sendBroadcastMessageToRemoteClient) Not implemented yet.");

  // The server answers as a carrier, and the frames' carrier sends through it.
  IPtr<ITinySocketInterface> asCarrier;
  ASSERT_TRUE(
      Supports<ITinySocketInterface>(static_cast<ITinySocketInterface*>(server_.get()), asCarrier));
  EXPECT_EQ(asCarrier->getObjectInstance(), server_.get());
  ASSERT_FALSE(posted_.empty());
  auto memo = posted_[0].frame->getTinySocketMemoInterface();
  EXPECT_TRUE(memo->sendPipeMessage(peer.heartbeatFrame("{ECHO}")));
  ASSERT_TRUE(
      peer.waitForFrame(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK));

  // A frame kept past the server's life finds no connection and sends nothing.
  asCarrier.reset();
  server_.reset();
  EXPECT_FALSE(memo->sendPipeMessage("frame"));
}

TEST_F(SocketServerExtendedTest, SendErrorWithCloseSendsLogsThenCloses) {
  JobServerPeer peer;
  connectIdentified(peer);
  const TExtendedResourceID id = clientResourceID();
  auto cipher = newPipeMessageCipher();
  const std::string frame =
      encodePipeMessage_connectionDenied(cipher.get(), "You are not authorized.", nullptr);

  EXPECT_TRUE(server_->sendErrorToRemoteClient(frame, "Denied \xE9 for the test.", id, true));
  ASSERT_TRUE(peer.waitForClose());
  ASSERT_EQ(peer.receivedOf(PIPE_MESSAGE_ID_ERROR).size(), 1u);
  EXPECT_TRUE(peer.received().back().is(PIPE_MESSAGE_ID_ERROR));
  EXPECT_NE(serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG).find("Denied \xE9 for the test."),
            std::string::npos);
  EXPECT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; }));

  // Without closeConnection the connection stays.
  JobServerPeer second;
  connectIdentified(second);
  EXPECT_TRUE(server_->sendErrorToRemoteClient(frame, "Kept.", clientResourceID(), false));
  ASSERT_TRUE(second.waitForFrame(PIPE_MESSAGE_ID_ERROR));
  second.settle();
  EXPECT_TRUE(second.connected());
}

TEST_F(SocketServerExtendedTest, TheUserOfTheConnectingProcessIsChecked) {
  struct Case {
    const char* name;
    std::optional<uint32_t> uid;
    bool same;
  };
  const uint32_t me = plat::currentUid();
  for (const Case& c :
       {Case{"same user", std::nullopt, true}, Case{"another user", me + 1, false}}) {
    tables_->uid = c.uid;
    logLines_.clear();
    JobServerPeer peer;
    ASSERT_TRUE(peer.connect(server_->State() == wsListening ? server_->GetXPort() : listen()))
        << c.name;
    ASSERT_TRUE(pumpUntil([&] { return client() && client()->isIdentified(); })) << c.name;
    EXPECT_EQ(client()->isSameUserAsThisProgram(), c.same) << c.name;
    EXPECT_TRUE(client()->remoteUidKnown()) << c.name;
    EXPECT_EQ(client()->remoteUid(), c.uid.value_or(me)) << c.name;
    const std::string line = "runs as another user (uid " + IntToStr(int64_t(me + 1)) + ")";
    EXPECT_EQ(logged(line), !c.same) << c.name;
    EXPECT_EQ(serverReadLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG).find(line) != std::string::npos,
              !c.same)
        << c.name;
    peer.close();
    ASSERT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; })) << c.name;
  }
}

TEST_F(SocketServerExtendedTest, BadStreamIsReportedAndClosed) {
  JobServerPeer peer;
  connectIdentified(peer);
  peer.send(std::string(70, 'x'));
  ASSERT_TRUE(peer.waitForClose());
  const std::string log = serverReadLog();
  EXPECT_NE(log.find("Connection Type: Incoming\r\nRemote Application ID: (jobserver-peer:" +
                     peer.identity().applicationTemporaryID + ") Socket error."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Exception class name (if any): EPipeMessageBadFormat\r\n"),
            std::string::npos);
  EXPECT_NE(
      log.find(
          "Error Message: (TSocketClientExtended.fpSocketDataAvailable) (peekPipeMessageLength) "
          "The message does not begin with the proper Start Tag.\r\n"),
      std::string::npos)
      << log;
  // Reported once: the report raised from the handler is not reported again.
  EXPECT_EQ(log.find("Exception class name (if any): ESocketExtendedError"), std::string::npos);
}

TEST(SocketErrorReport, AddressLineForOutgoingAndAddressNotAvailable) {
  TApplicationIdentityRec identity;
  identity.exeFileName = "jobs.exe";
  identity.applicationTemporaryID = "{T}";
  struct Case {
    TConnectionType type;
    int32_t code;
    bool addressLine;
  };
  for (const Case& c : {Case{ctIncoming, 10054, false}, Case{ctOutgoing, 10054, true},
                        Case{ctIncoming, 10049, true}, Case{ctNone, 0, false}}) {
    const std::string report =
        socketErrorReportText(c.type, "127.0.0.1", "10000", identity, "boom", "(none)", c.code);
    const std::string address = c.addressLine ? "\r\n    --> Addr:Port = 127.0.0.1:10000" : "";
    EXPECT_EQ(report,
              "\r\nConnection Type: " + connectionTypeToString(c.type) + address +
                  "\r\nRemote Application ID: (jobs.exe:{T}) Socket error.  Details below.\r\n\r\n"
                  "Exception class name (if any): (none)\r\nError Code: " +
                  socketErrorToString(c.code) + "\r\nError Message: boom\r\n");
  }
}

// ---------------- peers in other processes ----------------

// Pumps the test's thread in real time, for bytes of another process, until cond holds (at most
// 60 s); virtual time stands still meanwhile, so no countdown runs out while it waits.
bool pumpForOtherProcess(const std::function<bool()>& cond, int ms = 60000) {
  return hubtest::eventually(
      [&] {
        plat::ProcessPendingMessages();
        return cond();
      },
      ms);
}

// The descriptors this process holds.
size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the iterator's own
}

// A forked child; killed and reaped if the test leaves before it ended.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Ended (reaped) with its exit code in *code.
  bool ended(int* code) {
    if (!reaped_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
      reaped_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    *code = code_;
    return true;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
  int code_ = -1;
};

constexpr unsigned kOtherUser = 65534;

// What a forked job server does: as kOtherUser, bound to bindAddr:bindPort (port 0: any), it
// connects to 127.0.0.1:port, waits for the server's first bytes, writes `bytes` in one write and
// then, when halfClose, ends its sending side; it reads on until the server closes. Only raw
// system calls after the fork. Exit codes: 0 done, 2 no user, 3 no bind, 4 no connect, 5 no
// bytes from the server, 6 a short write.
pid_t forkJobServer(WORD port, const char* bindAddr, WORD bindPort, const std::string& bytes,
                    bool halfClose) {
  sockaddr_in to{}, from{};
  to.sin_family = from.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  from.sin_port = htons(bindPort);
  ::inet_pton(AF_INET, bindAddr, &from.sin_addr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (!becomeUser(kOtherUser, kOtherUser)) ::_exit(2);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) ::_exit(3);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ::_exit(4);
  char buf[4096];
  if (::read(fd, buf, sizeof buf) <= 0) ::_exit(5);
  if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ::_exit(6);
  if (halfClose) ::shutdown(fd, SHUT_WR);
  while (::read(fd, buf, sizeof buf) > 0) {
  }
  ::_exit(0);
}

// What the server knew of a peer when it left.
struct Departed {
  bool sameUser = true, uidKnown = false;
  uint32_t uid = 0;
};

class OtherProcessTest : public SocketServerExtendedTest {
 protected:
  void SetUp() override {
    SocketServerExtendedTest::SetUp();
    plat::setPortTables(nullptr);  // the machine's own: the kernel names each socket's owner
    hookDepartures();
  }
  void hookDepartures() {
    server_->OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* c, WORD) {
      auto* client = static_cast<TSocketClientExtended*>(c);
      departed_.push_back(
          {client->isSameUserAsThisProgram(), client->remoteUidKnown(), client->remoteUid()});
    };
  }
  std::vector<Departed> departed_;
};

// A peer of another user: only its identity frame goes on (to be refused); what it sent with it
// in the same write is dropped. It is known by the whole address and port pair of its socket,
// also when it binds 127.0.0.2 to the server's own port number.
TEST_F(OtherProcessTest, AnotherUsersFramesSentWithItsIdentityAreNotPosted) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process of another user needs root to arrange";
  const WORD port = WORD(listen());
  struct Case {
    const char* name;
    const char* bindAddr;
    WORD bindPort;
  };
  for (const Case& c : {Case{"from 127.0.0.1", "127.0.0.1", 0},
                        Case{"from 127.0.0.2 on the server's port number", "127.0.0.2", port}}) {
    SCOPED_TRACE(c.name);
    posted_.clear();
    departed_.clear();
    logLines_.clear();
    JobServerPeer protocol;
    const std::string bytes = protocol.identityResultFrame() +
                              protocol.requestFrame(PIPE_REQUEST_TYPE_GENERIC, "{REQ-1}") +
                              protocol.heartbeatFrame("{H-1}");
    Child child(forkJobServer(port, c.bindAddr, c.bindPort, bytes, true));
    int code = -1;
    ASSERT_TRUE(pumpForOtherProcess([&] { return child.ended(&code); }));
    EXPECT_EQ(code, 0);
    // The server closed after the peer's end: everything it sent has been handled.
    ASSERT_EQ(departed_.size(), 1u);
    EXPECT_EQ(server_->ClientCount(), 0);
    EXPECT_FALSE(departed_[0].sameUser);
    EXPECT_TRUE(departed_[0].uidKnown);
    EXPECT_EQ(departed_[0].uid, kOtherUser);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_TRUE(posted_[0].frame->getHeaderFields()->isApplicationIdentityResult());
    EXPECT_TRUE(logged("runs as another user (uid " + IntToStr(int64_t(kOtherUser)) + ")"));
  }
}

// A refused peer that stays is dropped when its countdown ends.
TEST_F(OtherProcessTest, ARefusedPeerIsDroppedWhenItsCountdownEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process of another user needs root to arrange";
  const WORD port = WORD(listen());
  JobServerPeer protocol;
  Child child(forkJobServer(port, "127.0.0.1", 0, protocol.identityResultFrame(), false));
  ASSERT_TRUE(pumpForOtherProcess([&] { return !posted_.empty(); }));
  ASSERT_EQ(server_->ClientCount(), 1);
  EXPECT_TRUE(client()->isIdentified());
  EXPECT_FALSE(client()->isSameUserAsThisProgram());
  clock_->advance(3999);
  EXPECT_EQ(server_->ClientCount(), 1);
  clock_->advance(1);
  int code = -1;
  ASSERT_TRUE(pumpForOtherProcess([&] { return child.ended(&code); }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pumpForOtherProcess([&] { return server_->ClientCount() == 0; }));
  EXPECT_NE(serverReadLog().find(kAllotedText), std::string::npos);
  EXPECT_EQ(posted_.size(), 1u);
}

// A peer that goes before it identified itself leaves at once, with its descriptor: no time
// passes here.
TEST_F(SocketServerExtendedTest, APeerThatClosesOrResetsBeforeIdentifyingLeavesAtOnce) {
  const int32_t port = listen();
  const size_t descriptors = openDescriptors();
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed");
    JobServerPeer peer;
    peer.answerIdentityRequests = false;
    ASSERT_TRUE(peer.connect(port));
    ASSERT_TRUE(pumpUntil([&] { return server_->ClientCount() == 1; }));
    if (reset)
      peer.abort();
    else
      peer.close();
    EXPECT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; }));
  }
  EXPECT_TRUE(pumpUntil([&] { return openDescriptors() == descriptors; }))
      << openDescriptors() << " descriptors, " << descriptors << " before";
  EXPECT_TRUE(posted_.empty());
}

// The server with each pass of its accept loop counted: a pass is one TriggerSessionAvailable.
class PassCountingServer : public TSocketServerExtended {
 public:
  int largestPass = 0;
  int created = 0;  // told by OnClientCreate

 protected:
  void TriggerSessionAvailable(WORD error) override {
    const int before = created;
    TSocketServerExtended::TriggerSessionAvailable(error);
    largestPass = std::max(largestPass, created - before);
  }
};

// 10 000 connections opened and dropped (closed or reset at once) by another process, in ten
// blocks. A legitimate peer's heartbeat is sent as each block starts and must be answered before
// the storm goes on; afterwards the client list and the descriptors are where they were.
TEST_F(OtherProcessTest, AStormOfDroppedConnectionsLeavesNothingBehind) {
  auto counting = std::make_unique<PassCountingServer>();
  PassCountingServer* server = counting.get();
  useServer(std::move(counting));
  hookDepartures();
  auto createHook = server->OnClientCreate;
  server->OnClientCreate = [&, createHook](TWSocketServer* s, TWSocketClient* c) {
    ++server->created;
    createHook(s, c);
  };
  // Heartbeats are answered as the result manager answers them.
  onPosted_ = [](const Posted& p) {
    auto header = p.frame->getHeaderFields();
    if (header->hasPipeRequestType() &&
        header->getPipeRequestType() == PIPE_REQUEST_TYPE_HEARTBEAT_CHECK) {
      auto cipher = newPipeMessageCipher();
      p.frame->getTinySocketMemoInterface()->sendPipeMessage(
          encodeHeartbeatCheckResult(cipher.get(), header->getPipeRequestID()));
    }
  };
  const WORD port = WORD(listen());
  JobServerPeer peer;
  connectIdentified(peer);

  constexpr int kBlocks = 10, kPerBlock = 1000;
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  ::fcntl(toParent[0], F_SETFL, O_NONBLOCK);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const int clients = server_->ClientCount();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The storm: raw system calls only. Exit code 3 when a connection could not be made.
    ::close(toParent[0]);
    ::close(toChild[1]);
    int failed = 0;
    for (int block = 0; block < kBlocks; ++block) {
      char go;
      if (::read(toChild[0], &go, 1) != 1) ::_exit(4);
      for (int i = 0; i < kPerBlock; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ++failed;
        if (i % 2) {
          linger l{1, 0};  // a reset
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(fd);
      }
      if (::write(toParent[1], "B", 1) != 1) ::_exit(4);
    }
    ::_exit(failed ? 3 : 0);
  }
  Child child(pid);
  ::close(toChild[0]);
  ::close(toParent[1]);
  const size_t descriptors = openDescriptors();
  for (int block = 0; block < kBlocks; ++block) {
    SCOPED_TRACE("block " + IntToStr(block));
    ASSERT_EQ(::write(toChild[1], "G", 1), 1);
    const std::string id = "{H-" + IntToStr(block) + "}";
    peer.sendHeartbeat(id);
    ASSERT_TRUE(pumpForOtherProcess([&] {
      for (const auto& f :
           peer.receivedOf(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK))
        if (f.requestID() == id) return true;
      return false;
    }));
    char done = 0;
    ASSERT_TRUE(pumpForOtherProcess([&] { return ::read(toParent[0], &done, 1) == 1; }));
  }
  int code = -1;
  ASSERT_TRUE(pumpForOtherProcess([&] { return child.ended(&code); }));
  EXPECT_EQ(code, 0);
  // Every connection of the storm is gone (the kernel closed what the child held), so the loop
  // settles where it was.
  EXPECT_TRUE(pumpForOtherProcess([&] {
    return server_->ClientCount() == clients && openDescriptors() == descriptors;
  })) << server_->ClientCount()
      << " clients, " << clients << " before; " << openDescriptors() << " descriptors, "
      << descriptors << " before";
  EXPECT_LE(server->largestPass, TWSocketServer::kAcceptsPerPass);
  // Each connection of the storm became a client and left again; the legitimate peer stays.
  EXPECT_GE(server->created - 1, kBlocks * kPerBlock / 2);  // a reset one may go unseen
  EXPECT_EQ(departed_.size(), size_t(server->created - 1));
  EXPECT_TRUE(peer.connected());
  ::close(toChild[1]);
  ::close(toParent[0]);
}

}  // namespace
