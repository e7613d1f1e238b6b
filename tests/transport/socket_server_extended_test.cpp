#include "transport/socket_server_extended.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/job_server_peer.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/errors_log.h"
#include "foundation/posted_objects.h"
#include "plat/files.h"
#include "plat/port_tables.h"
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

std::string readLog(const std::string& suffix = "") {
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
    });
    server_ = std::make_unique<TSocketServerExtended>();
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
  EXPECT_NE(readLog().find(report), std::string::npos) << readLog();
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
      readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG)
          .find("(TSocketServerExtended.sendPipeMessageToRemoteClient) the Socket handling the "
                "application with the following Exe name, application ID, and resource ID is not "
                "currently connected: " +
                values),
      std::string::npos)
      << readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG);

  // Gone from the list: no socket.
  ASSERT_TRUE(pumpUntil([&] { return server_->ClientCount() == 0; }));
  EXPECT_TRUE(peer.waitForClose());
  EXPECT_FALSE(server_->hasConnectionForResourceID(id));
  EXPECT_FALSE(server_->sendPipeMessageToRemoteClient(id, "frame"));
  EXPECT_NE(
      readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG)
          .find("(TSocketServerExtended.sendPipeMessageToRemoteClient) no Socket was found for the "
                "application with the following Exe name, applicaiton ID, and resource ID "
                "(closed?): " +
                values),
      std::string::npos)
      << readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG);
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
  EXPECT_NE(readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG).find("Denied \xE9 for the test."),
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
    EXPECT_EQ(readLog(SOCKET_SERVER_EXTENDED_ERRORS_LOG).find(line) != std::string::npos, !c.same)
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
  const std::string log = readLog();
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

}  // namespace
