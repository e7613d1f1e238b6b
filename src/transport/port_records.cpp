#include "transport/port_records.h"

#include <algorithm>

#include "plat/errors.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr int kPortFloor = 10000;
constexpr int kPortCeiling = 64000;

}  // namespace

std::string portRecordAddressText(DWORD tableAddr) {
  return Format("%3d.%3d.%3d.%3d", {int(tableAddr & 255), int((tableAddr >> 8) & 255),
                                    int((tableAddr >> 16) & 255), int((tableAddr >> 24) & 255)});
}

std::string tcpStateName(DWORD state) {
  static const char* const names[] = {"closed",      "listening", "syn_sent",  "syn_rcvd",
                                      "established", "fin_wait1", "fin_wait2", "close_wait",
                                      "closing",     "last_ack",  "time_wait", "delete_tcb"};
  return state >= 1 && state <= 12 ? names[state - 1] : "";
}

void Get_TCPPortRecordArray(TDynamicPortRecordArray& records) {
  std::vector<plat::TcpTableRow> rows;
  if (!plat::portTables().tcpTable(rows))
    throw Exception("(Get_TCPPortRecordArray) " + SysErrorMessage(GetLastError()));
  records.clear();
  records.reserve(rows.size());
  for (const plat::TcpTableRow& r : rows) {
    TPortRecord rec;
    rec.address = portRecordAddressText(r.localAddr);
    rec.port = r.localPort;
    rec.remoteAddress = portRecordAddressText(r.remoteAddr);
    rec.remotePort = r.remoteAddr == 0 ? 0 : r.remotePort;
    rec.state = tcpStateName(r.state);
    records.push_back(std::move(rec));
  }
}

void Get_UDPPortRecordArray(TDynamicPortRecordArray& records) {
  std::vector<plat::UdpTableRow> rows;
  if (!plat::portTables().udpTable(rows))
    throw Exception("(Get_UDPPortRecordArray) Error: " + SysErrorMessage(GetLastError()));
  records.clear();
  records.reserve(rows.size());
  for (const plat::UdpTableRow& r : rows) {
    TPortRecord rec;
    rec.address = portRecordAddressText(r.localAddr);
    rec.port = r.localPort;
    records.push_back(std::move(rec));
  }
}

void getPortsInUse(std::vector<int>& ports) {
  TDynamicPortRecordArray tcp, udp;
  Get_TCPPortRecordArray(tcp);
  Get_UDPPortRecordArray(udp);
  ports.clear();
  for (const TPortRecord& r : tcp) ports.push_back(r.port);
  for (const TPortRecord& r : udp) ports.push_back(r.port);
  std::sort(ports.begin(), ports.end());
}

namespace {

// P sorted, n entries: empty or floor below P[0] gives the floor; else the first gap of 2 or more
// after max(floor, P[i]) (scan stops above the ceiling); else one past max(floor, P[n-1]) when
// that is below the ceiling. The scan starts at `from` (a resumed search: no gap lies before it)
// and *at tells where the port found belongs in P.
int search(const std::vector<int>& p, size_t from, size_t* at) {
  if (p.empty() || kPortFloor < p[0]) {
    *at = 0;
    return kPortFloor;
  }
  for (size_t i = from; i + 1 < p.size(); ++i) {
    const int b = std::max(kPortFloor, p[i]);
    if (b > kPortCeiling) break;
    if (p[i + 1] - b >= 2) {
      *at = i + 1;
      return b + 1;
    }
  }
  const int b = std::max(kPortFloor, p.back());
  *at = p.size();
  return b + 1 < kPortCeiling ? b + 1 : -1;
}

}  // namespace

int findOpenPortAmong(const std::vector<int>& p) {
  size_t at;
  return search(p, 0, &at);
}

namespace {
[[noreturn]] void noPortLeft() {
  throw Exception("(findOpenPortForServerSocket) Unable to find a port number for socket server.");
}
}  // namespace

int findOpenPortForServerSocket() {
  std::vector<int> ports;
  getPortsInUse(ports);
  const int port = findOpenPortAmong(ports);
  if (port < 0) noPortLeft();
  return port;
}

int findOpenPortForServerSocket(const std::function<bool(int port)>& tryBind) {
  std::vector<int> ports;
  getPortsInUse(ports);
  size_t from = 0;
  for (;;) {
    size_t at;
    const int port = search(ports, from, &at);
    if (port < 0) noPortLeft();
    if (tryBind(port)) return port;
    // Taken meanwhile: it counts as in use, and the scan goes on from there.
    ports.insert(ports.begin() + std::ptrdiff_t(at), port);
    from = at;
  }
}
