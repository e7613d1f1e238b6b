// Port tables from a fixture in the /proc/net form and from the machine itself, and the uid at
// the other end of a loopback connection.
#include "plat/port_tables.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "common/virtual_time.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "plat/support/privileges.h"

namespace {

// The path compiled into __FILE__ may not lead to the sources from where the test runs, so a
// missing folder falls back to one reached from HUB_TEST_BINARY_DIR.
std::string fixtureDir() {
  namespace fs = std::filesystem;
  fs::path p = fs::path(__FILE__).parent_path() / ".." / "fixtures" / "proc_net";
  if (!fs::exists(p) && std::getenv("HUB_TEST_BINARY_DIR"))
    p = fs::path(std::getenv("HUB_TEST_BINARY_DIR")) / ".." / "tests" / "fixtures" / "proc_net";
  return p.string();
}

using TcpTuple = std::tuple<DWORD, DWORD, WORD, DWORD, WORD, uint32_t>;
// Tuples bring ready-made comparison of whole rows; the row's seventh value is left out of them.
std::vector<TcpTuple> tuples(const std::vector<plat::TcpTableRow>& rows) {
  std::vector<TcpTuple> out;
  for (const auto& r : rows)
    out.emplace_back(r.state, r.localAddr, r.localPort, r.remoteAddr, r.remotePort, r.uid);
  return out;
}

constexpr DWORD kLoopback = 0x0100007F;  // 127.0.0.1, lowest-addressed byte in the low byte

TEST(PortTablesTest, FixtureRowsAreReadSortedWithWindowsStatesAndBadLinesSkipped) {
  plat::ProcNetPortTables tables(fixtureDir());
  std::vector<plat::TcpTableRow> tcp;
  ASSERT_TRUE(tables.tcpTable(tcp));
  EXPECT_EQ(tuples(tcp), (std::vector<TcpTuple>{
                             {plat::MIB_TCP_STATE_LISTEN, 0, 135, 0, 0, 0},
                             {plat::MIB_TCP_STATE_TIME_WAIT, 0x0F02000A, 22, 0x0102000A, 50000, 0},
                             {plat::MIB_TCP_STATE_LISTEN, kLoopback, 10000, 0, 0, 1000},
                             {plat::MIB_TCP_STATE_ESTAB, kLoopback, 10000, kLoopback, 54321, 1000},
                             {plat::MIB_TCP_STATE_ESTAB, kLoopback, 54321, kLoopback, 10000, 1001},
                         }));
  std::vector<plat::UdpTableRow> udp;
  ASSERT_TRUE(tables.udpTable(udp));
  ASSERT_EQ(udp.size(), 2u);
  EXPECT_EQ(std::make_tuple(udp[0].localAddr, udp[0].localPort, udp[0].uid),
            std::make_tuple(DWORD(0), WORD(445), uint32_t(0)));
  EXPECT_EQ(std::make_tuple(udp[1].localAddr, udp[1].localPort, udp[1].uid),
            std::make_tuple(DWORD(0x3500007F), WORD(53), uint32_t(101)));
}

TEST(PortTablesTest, LinuxStatesMapToTheWindowsNumbering) {
  // Codes are hexadecimal text on the Linux side. Both 03 and 0C give 4, so the mapping cannot be
  // turned back.
  const std::pair<const char*, DWORD> cases[] = {{"01", 5},  {"02", 3},  {"03", 4}, {"04", 6},
                                                 {"05", 7},  {"06", 11}, {"07", 1}, {"08", 8},
                                                 {"09", 10}, {"0A", 2},  {"0B", 9}, {"0C", 4}};
  for (auto [linux, windows] : cases) {
    // The first line stands for the heading, which the parser passes over; the 7 further on is the
    // uid column checked below.
    const std::string text = std::string("header\n 0: 0100007F:0001 00000000:0000 ") + linux +
                             " 00000000:00000000 00:00000000 00000000 7 0 1\n";
    const auto rows = plat::parseProcNetTcp(text);
    ASSERT_EQ(rows.size(), 1u) << linux;
    EXPECT_EQ(rows[0].state, windows) << linux;
    EXPECT_EQ(rows[0].uid, 7u);
  }
  // 0D lies past the last known state, so the row is dropped rather than given an invented state.
  EXPECT_TRUE(plat::parseProcNetTcp("header\n 0: 0100007F:0001 00000000:0000 0D 0:0 0:0 0 7 0 1\n")
                  .empty());
}

TEST(PortTablesTest, AMissingFolderFailsWithTheSystemError) {
  plat::ProcNetPortTables tables(fixtureDir() + "/absent");
  std::vector<plat::TcpTableRow> tcp;
  EXPECT_FALSE(tables.tcpTable(tcp));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(PortTablesTest, LoopbackPeerUidFindsTheOtherEndsRow) {
  // The tables set here serve every later caller in the process until null is set at the end; the
  // live test below needs the machine's own again.
  plat::setPortTables(std::make_shared<plat::ProcNetPortTables>(fixtureDir()));
  uint32_t uid = 0;
  // The caller names its own end first and the peer second, and the answer comes from the mirrored
  // row. Asking from port 10000 about 54321 finds the row whose local port is 54321, with uid
  // 1001; the reverse question gives 1000.
  EXPECT_TRUE(
      plat::loopbackPeerUid("127.0.0.1", 10000, "127.0.0.1", 54321, &uid));  // the server side asks
  EXPECT_EQ(uid, 1001u);
  EXPECT_TRUE(plat::loopbackPeerUid("127.0.0.1", 54321, "127.0.0.1", 10000, &uid));
  EXPECT_EQ(uid, 1000u);
  EXPECT_FALSE(plat::loopbackPeerUid("127.0.0.1", 10000, "127.0.0.1", 54322, &uid));
  // The fixture does have a row for this pair, so the refusal comes from the addresses and not
  // from a missing row.
  EXPECT_FALSE(plat::loopbackPeerUid("10.0.2.1", 50000, "10.0.2.15", 22,
                                     &uid));  // not a loopback connection
  plat::setPortTables(nullptr);
}

TEST(PortTablesTest, TheMachinesTableShowsALiveListenerAndConnection) {
  hubtest::VirtualTime time;
  TWSocketServer server;
  // Port 0 lets the system choose a free port, so the client can be given its number only after
  // Listen.
  server.Port = "0";
  server.Listen();
  TWSocket client;
  client.Addr = "127.0.0.1";
  client.Port = std::to_string(server.GetXPort());
  client.Connect();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Both ends must be ready: the client may count as connected while the server has yet to take
  // the connection from its queue. The deadline keeps a lost connection from hanging the test.
  while (!(client.State() == wsConnected && server.ClientCount() == 1) &&
         std::chrono::steady_clock::now() < giveUp) {
    plat::ProcessPendingMessages();
    // Sleeps until input arrives or 10 ms pass, so the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  ASSERT_EQ(server.ClientCount(), 1);
  std::vector<plat::TcpTableRow> rows;
  ASSERT_TRUE(plat::portTables().tcpTable(rows));
  bool listening = false;
  for (const auto& r : rows)
    if (r.localAddr == kLoopback && r.localPort == server.GetXPort() &&
        r.state == plat::MIB_TCP_STATE_LISTEN && r.uid == plat::currentUid())
      listening = true;
  EXPECT_TRUE(listening);
  // Starts at a value unlike a usual uid, so an answer that was never written cannot pass, even
  // when the test runs as root with uid 0.
  uint32_t uid = 0xFFFFFFFF;
  TWSocketClient* accepted = server.Client(0);
  ASSERT_TRUE(plat::loopbackPeerUid(accepted->GetXAddr(), accepted->GetXPort(),
                                    accepted->GetPeerAddr(), accepted->GetPeerPort(), &uid));
  EXPECT_EQ(uid, plat::currentUid());
  std::vector<plat::UdpTableRow> udp;
  EXPECT_TRUE(plat::portTables().udpTable(udp));
}

// Rows given by the test.
class RowTables : public plat::PortTableSource {
 public:
  std::vector<plat::TcpTableRow> rows;
  bool tcpTable(std::vector<plat::TcpTableRow>& out) override {
    out = rows;
    return true;
  }
  bool udpTable(std::vector<plat::UdpTableRow>& out) override {
    out.clear();
    return true;
  }
};

constexpr DWORD kLoopback2 = 0x0200007F;  // 127.0.0.2

// Another user binds 127.0.0.2 to the server's own port number and connects: only the whole pair
// names its socket, and a socket no process holds any more names no one.
TEST(PortTablesTest, TheOwnerIsFoundByTheWholeAddressAndPortPair) {
  auto tables = std::make_shared<RowTables>();
  using plat::MIB_TCP_STATE_ESTAB;
  tables->rows = {
      {plat::MIB_TCP_STATE_LISTEN, kLoopback, 10000, 0, 0, 0, 11},
      {MIB_TCP_STATE_ESTAB, kLoopback, 10000, kLoopback2, 10000, 0, 12},  // the server's own
      {MIB_TCP_STATE_ESTAB, kLoopback2, 10000, kLoopback, 10000, 65534, 13},
      {plat::MIB_TCP_STATE_TIME_WAIT, kLoopback, 40000, kLoopback, 10000, 0, 0},
      {plat::MIB_TCP_STATE_FIN_WAIT2, kLoopback, 40001, kLoopback, 10000, 0, 0},
  };
  plat::setPortTables(tables);
  uint32_t uid = 0;
  EXPECT_TRUE(plat::loopbackPeerUid("127.0.0.1", 10000, "127.0.0.2", 10000, &uid));
  EXPECT_EQ(uid, 65534u);
  EXPECT_FALSE(plat::loopbackPeerUid("127.0.0.1", 10000, "127.0.0.1", 40000, &uid));
  EXPECT_FALSE(plat::loopbackPeerUid("127.0.0.1", 10000, "127.0.0.1", 40001, &uid));
  // Only the asker's own address differs from the successful question, which shows that both ends
  // are compared.
  EXPECT_FALSE(plat::loopbackPeerUid("127.0.0.3", 10000, "127.0.0.2", 10000, &uid));
  EXPECT_FALSE(plat::loopbackPeerUid("", 10000, "127.0.0.2", 10000, &uid));
  plat::setPortTables(nullptr);
}

// A connected pair of plain sockets on 127.0.0.1; the accepted end is `server`.
struct SocketPair {
  // -1 marks an end that is not open, and the destructor closes only the others.
  int listener = -1, client = -1, server = -1;
  plat::TcpEndpoint clientEnd, serverEnd;

  // The address stays in network byte order, as the table rows hold it, while the port is turned
  // into host order.
  static plat::TcpEndpoint endOf(const sockaddr_in& a) {
    return plat::TcpEndpoint{DWORD(a.sin_addr.s_addr), WORD(ntohs(a.sin_port))};
  }
  // Binding leaves the port at 0, so the system picks one; getsockname then stores the real number
  // in address, which the connecting side needs.
  bool listen() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    return ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
           ::listen(listener, 4) == 0 &&
           ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &n) == 0;
  }
  // Connects from this process.
  bool connect() {
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // One thread can do both steps because the kernel completes the connection in the listener's
    // queue before accept is called.
    return ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           accept();
  }
  // Both ends are read from the accepted socket, so this also works when the client lives in
  // another process.
  bool accept() {
    server = ::accept(listener, nullptr, nullptr);
    sockaddr_in local{}, peer{};
    socklen_t n = sizeof local, m = sizeof peer;
    if (server < 0 || ::getsockname(server, reinterpret_cast<sockaddr*>(&local), &n) != 0 ||
        ::getpeername(server, reinterpret_cast<sockaddr*>(&peer), &m) != 0)
      return false;
    serverEnd = endOf(local);
    clientEnd = endOf(peer);
    return true;
  }
  ~SocketPair() {
    for (int fd : {listener, client, server})
      if (fd >= 0) ::close(fd);
  }
  sockaddr_in address{};
};

TEST(PortTablesTest, TheKernelNamesTheOwnerOfTheOneSocketAskedFor) {
  plat::MachinePortTables machine;
  SocketPair pair;
  ASSERT_TRUE(pair.listen());
  ASSERT_TRUE(pair.connect());
  uint32_t uid = 0xFFFFFFFF;
  // The first end is the one whose owner is wanted; swapping the two asks about the other socket.
  ASSERT_TRUE(machine.tcpSocketOwner(pair.clientEnd, pair.serverEnd, &uid));
  EXPECT_EQ(uid, plat::currentUid());
  ASSERT_TRUE(machine.tcpSocketOwner(pair.serverEnd, pair.clientEnd, &uid));
  EXPECT_EQ(uid, plat::currentUid());
  // Half of the pair only, or a port away: no such socket.
  plat::TcpEndpoint elsewhere = pair.clientEnd;
  elsewhere.addr = kLoopback2;
  EXPECT_FALSE(machine.tcpSocketOwner(elsewhere, pair.serverEnd, &uid));
  elsewhere = pair.clientEnd;
  elsewhere.port = WORD(elsewhere.port + 1);
  EXPECT_FALSE(machine.tcpSocketOwner(elsewhere, pair.serverEnd, &uid));
  // Closed by its process (it lingers in FIN_WAIT2 or TIME_WAIT): it names no one.
  ::close(pair.client);
  // Keeps the destructor from closing the same number again, when it might already belong to
  // another file.
  pair.client = -1;
  EXPECT_FALSE(machine.tcpSocketOwner(pair.clientEnd, pair.serverEnd, &uid));
}

TEST(PortTablesTest, TheKernelNamesAnotherUsersSocket) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to arrange";
  SocketPair pair;
  ASSERT_TRUE(pair.listen());
  int done[2];
  // The child keeps its socket open by blocking on a read from this pipe. It closes its own copy
  // of the writing end first, since otherwise the read would not end when the parent closes the
  // other copy.
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(done[1]);
    // The user changes before the socket is made, so the socket belongs to 65534. The exit codes
    // 2, 3 and 4 tell which step failed, and _exit leaves without running the test program's own
    // cleanup in the child.
    if (!becomeUser(65534, 65534)) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&pair.address), sizeof pair.address) != 0)
      ::_exit(3);
    char b;
    ::_exit(::read(done[0], &b, 1) >= 0 ? 0 : 4);  // held open until told
  }
  ASSERT_TRUE(pair.accept());
  uint32_t uid = 0;
  plat::MachinePortTables machine;
  EXPECT_TRUE(machine.tcpSocketOwner(pair.clientEnd, pair.serverEnd, &uid));
  EXPECT_EQ(uid, 65534u);
  ::close(done[1]);
  int status = 0;
  // With the writing end closed the child's read returns 0 and it exits with 0; waiting here also
  // reaps it.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(done[0]);
}

}  // namespace
