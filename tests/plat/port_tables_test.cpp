// Port tables from a fixture in the /proc/net form and from the machine itself, and the uid at
// the other end of a loopback connection.
#include "plat/port_tables.h"

#include <gtest/gtest.h>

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

namespace {

std::string fixtureDir() {
  namespace fs = std::filesystem;
  fs::path p = fs::path(__FILE__).parent_path() / ".." / "fixtures" / "proc_net";
  if (!fs::exists(p) && std::getenv("HUB_TEST_BINARY_DIR"))
    p = fs::path(std::getenv("HUB_TEST_BINARY_DIR")) / ".." / "tests" / "fixtures" / "proc_net";
  return p.string();
}

using TcpTuple = std::tuple<DWORD, DWORD, WORD, DWORD, WORD, uint32_t>;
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
  const std::pair<const char*, DWORD> cases[] = {{"01", 5},  {"02", 3},  {"03", 4}, {"04", 6},
                                                 {"05", 7},  {"06", 11}, {"07", 1}, {"08", 8},
                                                 {"09", 10}, {"0A", 2},  {"0B", 9}, {"0C", 4}};
  for (auto [linux, windows] : cases) {
    const std::string text = std::string("header\n 0: 0100007F:0001 00000000:0000 ") + linux +
                             " 00000000:00000000 00:00000000 00000000 7 0 1\n";
    const auto rows = plat::parseProcNetTcp(text);
    ASSERT_EQ(rows.size(), 1u) << linux;
    EXPECT_EQ(rows[0].state, windows) << linux;
    EXPECT_EQ(rows[0].uid, 7u);
  }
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
  plat::setPortTables(std::make_shared<plat::ProcNetPortTables>(fixtureDir()));
  uint32_t uid = 0;
  EXPECT_TRUE(plat::loopbackPeerUid(10000, 54321, &uid));  // the server side asks
  EXPECT_EQ(uid, 1001u);
  EXPECT_TRUE(plat::loopbackPeerUid(54321, 10000, &uid));
  EXPECT_EQ(uid, 1000u);
  EXPECT_FALSE(plat::loopbackPeerUid(10000, 54322, &uid));
  EXPECT_FALSE(plat::loopbackPeerUid(50000, 22, &uid));  // not a loopback connection
  plat::setPortTables(nullptr);
}

TEST(PortTablesTest, TheMachinesTableShowsALiveListenerAndConnection) {
  hubtest::VirtualTime time;
  TWSocketServer server;
  server.Port = "0";
  server.Listen();
  TWSocket client;
  client.Addr = "127.0.0.1";
  client.Port = std::to_string(server.GetXPort());
  client.Connect();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(client.State() == wsConnected && server.ClientCount() == 1) &&
         std::chrono::steady_clock::now() < giveUp) {
    plat::ProcessPendingMessages();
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
  uint32_t uid = 0xFFFFFFFF;
  TWSocketClient* accepted = server.Client(0);
  ASSERT_TRUE(plat::loopbackPeerUid(accepted->GetXPort(), accepted->GetPeerPort(), &uid));
  EXPECT_EQ(uid, plat::currentUid());
  std::vector<plat::UdpTableRow> udp;
  EXPECT_TRUE(plat::portTables().udpTable(udp));
}

}  // namespace
