// Port records over a fake port table, the free-port search (its designed edge cases and the
// try-bind form that goes on past a port taken meanwhile) and the failure texts.
#include "transport/port_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/raised.h"
#include "plat/async_socket.h"
#include "plat/errors.h"
#include "plat/port_tables.h"

namespace {

// Takes the place of the machine's own port tables. A test fills tcp and udp, the fixture installs
// the object through plat::setPortTables, and the record and search functions then see exactly
// these rows. A non-zero error code makes the matching read fail.
class FakeTables : public plat::PortTableSource {
 public:
  std::vector<plat::TcpTableRow> tcp;
  std::vector<plat::UdpTableRow> udp;
  DWORD tcpError = 0, udpError = 0;
  bool tcpTable(std::vector<plat::TcpTableRow>& rows) override {
    // The code under test builds its message from the thread's last error, so the code has to be
    // set before false is returned.
    if (tcpError) SetLastError(tcpError);
    rows = tcp;
    return tcpError == 0;
  }
  bool udpTable(std::vector<plat::UdpTableRow>& rows) override {
    if (udpError) SetLastError(udpError);
    rows = udp;
    return udpError == 0;
  }
  // Listening TCP ports on 0.0.0.0.
  void useTcpPorts(const std::vector<int>& ports) {
    // Clearing first lets a loop over cases reuse one fake without ports of an earlier case
    // staying in use.
    tcp.clear();
    for (int p : ports) tcp.push_back({plat::MIB_TCP_STATE_LISTEN, 0, WORD(p), 0, 0, 0});
  }
};

class PortRecordsTest : public ::testing::Test {
 protected:
  // The installed source is shared by the whole process, so each test puts in its own fresh fake
  // and TearDown takes it out again; otherwise rows would leak into later tests.
  void SetUp() override { plat::setPortTables(tables); }
  void TearDown() override { plat::setPortTables(nullptr); }
  std::shared_ptr<FakeTables> tables = std::make_shared<FakeTables>();
};

TEST_F(PortRecordsTest, TcpAndUdpRecordsInTheDesignedTextForm) {
  tables->tcp = {{plat::MIB_TCP_STATE_ESTAB, 0x0100007F, 10000, 0x0F02000A, 54321, 0},
                 {plat::MIB_TCP_STATE_LISTEN, 0x0100007F, 10001, 0, 777, 0},
                 {plat::MIB_TCP_STATE_DELETE_TCB, 0xFFFFFFFF, 1, 0, 0, 0}};
  // The highest byte 0x35 is 53, the last octet. UDP rows have no peer and no state, so those
  // record fields stay empty or 0.
  tables->udp = {{0x3500007F, 53, 0}};
  TDynamicPortRecordArray tcp, udp;
  Get_TCPPortRecordArray(tcp);
  Get_UDPPortRecordArray(udp);
  // ASSERT rather than EXPECT: the lines below index the array and would read past its end if a
  // record were absent.
  ASSERT_EQ(tcp.size(), 3u);
  EXPECT_EQ(tcp[0].address, "127.  0.  0.  1");
  EXPECT_EQ(tcp[0].port, 10000);
  EXPECT_EQ(tcp[0].remoteAddress, " 10.  0.  2. 15");
  EXPECT_EQ(tcp[0].remotePort, 54321);
  EXPECT_EQ(tcp[0].state, "established");
  EXPECT_EQ(tcp[1].remoteAddress, "  0.  0.  0.  0");
  EXPECT_EQ(tcp[1].remotePort, 0);  // a remote address of 0 has no remote port
  EXPECT_EQ(tcp[1].state, "listening");
  EXPECT_EQ(tcp[2].address, "255.255.255.255");
  EXPECT_EQ(tcp[2].state, "delete_tcb");
  ASSERT_EQ(udp.size(), 1u);
  EXPECT_EQ(udp[0].address, "127.  0.  0. 53");
  EXPECT_EQ(udp[0].port, 53);
  EXPECT_EQ(udp[0].remoteAddress, "");
  EXPECT_EQ(udp[0].remotePort, 0);
  EXPECT_EQ(udp[0].state, "");
}

TEST_F(PortRecordsTest, StateNamesByNumber) {
  // The position in the array is the state number. 0 and 13 lie just outside the named states 1 to
  // 12 and give an empty name instead of an error.
  const char* names[] = {
      "",          "closed",     "listening", "syn_sent", "syn_rcvd",  "established", "fin_wait1",
      "fin_wait2", "close_wait", "closing",   "last_ack", "time_wait", "delete_tcb",  ""};
  for (DWORD s = 0; s <= 13; ++s) EXPECT_EQ(tcpStateName(s), names[s]) << s;
}

TEST_F(PortRecordsTest, PortsInUseAreTcpThenUdpSortedWithDuplicates) {
  // 135 is used by both protocols and is listed twice in the result, so readers of the list must
  // expect repeats. The rows are given unsorted to show that the function sorts.
  tables->useTcpPorts({445, 135, 10000});
  tables->udp = {{0, 135, 0}, {0, 53, 0}};
  std::vector<int> ports;
  getPortsInUse(ports);
  EXPECT_EQ(ports, (std::vector<int>{53, 135, 135, 445, 10000}));
}

struct SearchCase {
  std::vector<int> inUse;
  int expected;  // -1: none
};

// Both ends are included, so range(10000, 63998) holds 53999 ports.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int p = from; p <= to; ++p) v.push_back(p);
  return v;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(PortRecordsTest, TheDesignedSearch) {
  // Ports below 10000 never become the answer, and 63999 is the highest that can. In the first
  // case 10000 and 10001 are taken and 10003 is too, which leaves the gap at 10002. When the
  // lowest port in use is already above 10000, as with 12000, the answer is 10000 itself.
  const SearchCase cases[] = {
      {{135, 445, 10000, 10001, 10003}, 10002},
      {{135, 445}, 10001},  // one past the last port in use
      {{12000, 12001, 30000}, 10000},
      {{}, 10000},
      {{10000}, 10001},
      {{9999, 10000, 10001, 10002}, 10003},
      {std::vector<int>{135} + range(10000, 63998), 63999},
      {std::vector<int>{135} + range(10000, 63999), -1},
      {range(10000, 64001) + std::vector<int>{64005}, -1},  // the scan stops above the ceiling
  };
  for (const SearchCase& c : cases) {
    // Short lists are printed in full when a check fails; the ones with tens of thousands of ports
    // only by their size.
    const std::string label = c.inUse.size() < 8 ? ::testing::PrintToString(c.inUse)
                                                 : std::to_string(c.inUse.size()) + " ports";
    // Each case runs twice, on the bare list and through the fake table. The list form reports
    // "none" as -1, while the table form raises.
    EXPECT_EQ(findOpenPortAmong(c.inUse), c.expected) << label;
    tables->useTcpPorts(c.inUse);
    if (c.expected > 0) {
      EXPECT_EQ(findOpenPortForServerSocket(), c.expected) << label;
    } else {
      EXPECT_EQ(raisedMessage([] { findOpenPortForServerSocket(); }),
                "(findOpenPortForServerSocket) Unable to find a port number for socket server.")
          << label;
    }
  }
}

TEST_F(PortRecordsTest, TryBindGoesOnPastPortsTakenMeanwhile) {
  tables->useTcpPorts({135, 445, 10000, 10001, 10003});
  std::vector<int> tried;
  // Returning false means "taken, go on". 10003 is never offered because the table already lists
  // it.
  const int port = findOpenPortForServerSocket([&](int p) {
    tried.push_back(p);
    return p == 10005;  // 10002 and 10004 were taken since the table was read
  });
  EXPECT_EQ(port, 10005);
  EXPECT_EQ(tried, (std::vector<int>{10002, 10004, 10005}));
  // A callback that accepts nothing uses up the candidates and ends in the same error as a full
  // table.
  tables->useTcpPorts({63997});
  EXPECT_EQ(raisedMessage([] { findOpenPortForServerSocket([](int) { return false; }); }),
            "(findOpenPortForServerSocket) Unable to find a port number for socket server.");
}

// A listening socket binds the port at once; one taken after the table was read is passed over.
TEST_F(PortRecordsTest, AServerBindsThePortItFindsAndPassesOverATakenOne) {
  // 10048 is the Winsock code for an address already in use. Another code fails the test, but the
  // lambda still returns false so that the search can go on.
  auto listenOn = [](TWSocket& s, int port) {
    s.Addr = "127.0.0.1";
    s.Port = std::to_string(port);
    try {
      s.Listen();
      return true;
    } catch (const ESocketException& e) {
      EXPECT_EQ(e.ErrorCode, 10048);
      return false;
    }
  };
  TWSocket blocker, server;
  int blocked = 10000;
  while (!listenOn(blocker, blocked)) ++blocked;  // the table (empty here) does not know it
  // Ports below blocked were already refused to the blocker, so they are turned down without a
  // bind. At blocked itself the bind fails against the blocker's socket, which forces the search
  // at least one port further.
  const int port =
      findOpenPortForServerSocket([&](int p) { return p >= blocked && listenOn(server, p); });
  EXPECT_GT(port, blocked);
  EXPECT_EQ(server.State(), wsListening);
  EXPECT_EQ(server.GetXPort(), port);
}

TEST_F(PortRecordsTest, AnUnreadableTableRaisesWithTheSystemText) {
  tables->tcpError = ERROR_ACCESS_DENIED;
  TDynamicPortRecordArray records;
  EXPECT_EQ(raisedMessage([&] { Get_TCPPortRecordArray(records); }),
            "(Get_TCPPortRecordArray) " + SysErrorMessage(ERROR_ACCESS_DENIED));
  // The TCP error must be cleared first, since the search below reads TCP before UDP and would
  // otherwise stop there. The UDP failure then comes through the search with its own text
  // unchanged.
  tables->tcpError = 0;
  tables->udpError = ERROR_FILE_NOT_FOUND;
  EXPECT_EQ(raisedMessage([&] { Get_UDPPortRecordArray(records); }),
            "(Get_UDPPortRecordArray) Error: " + SysErrorMessage(ERROR_FILE_NOT_FOUND));
  std::vector<int> ports;
  EXPECT_EQ(raisedMessage([&] { findOpenPortForServerSocket(); }),
            "(Get_UDPPortRecordArray) Error: " + SysErrorMessage(ERROR_FILE_NOT_FOUND));
}

}  // namespace
