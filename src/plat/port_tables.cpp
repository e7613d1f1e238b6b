/*
 * Turns the kernel's IPv4 socket listings into sorted TCP and UDP rows, and finds the uid that
 * holds one end of a connection. Text goes from readAll through eachDataLine and parseLine into
 * Fields, then into rows that are sorted before the caller gets them. A single lookup either scans
 * such rows or, in MachinePortTables, sends one netlink request. loopbackPeerUid swaps the two
 * ends and asks whichever source portTables() returns. The installed source is shared between
 * threads behind one mutex.
 */
#include "plat/port_tables.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <tuple>

#include "plat/detail/errno_errors.h"
#include "plat/detail/fail.h"
#include "plat/errors.h"

using plat::detail::fail;

namespace plat {

namespace {

// Linux TCP states (include/net/tcp_states.h) in the Windows numbering.
DWORD windowsTcpState(unsigned linuxState) {
  switch (linuxState) {
    case 1: return MIB_TCP_STATE_ESTAB;
    case 2: return MIB_TCP_STATE_SYN_SENT;
    case 3: return MIB_TCP_STATE_SYN_RCVD;
    case 4: return MIB_TCP_STATE_FIN_WAIT1;
    case 5: return MIB_TCP_STATE_FIN_WAIT2;
    case 6: return MIB_TCP_STATE_TIME_WAIT;
    case 7: return MIB_TCP_STATE_CLOSED;
    case 8: return MIB_TCP_STATE_CLOSE_WAIT;
    case 9: return MIB_TCP_STATE_LAST_ACK;
    case 10: return MIB_TCP_STATE_LISTEN;
    case 11: return MIB_TCP_STATE_CLOSING;
    case 12: return MIB_TCP_STATE_SYN_RCVD;  // a request not yet a socket
    // 0 is no Windows state; parseProcNetTcp drops a row that gets it.
    default: return 0;
  }
}

// Builds the value digit by digit: "0CEA" goes 0, 12, 206, 3306. *out is written only on success.
bool parseHex(const std::string& s, unsigned long max, unsigned long* out) {
  // Eight hex digits fit in 32 bits, so the sum below cannot overflow.
  if (s.empty() || s.size() > 8) return false;
  unsigned long v = 0;
  for (char ch : s) {
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else
      return false;
    v = v * 16 + unsigned(d);
  }
  if (v > max) return false;
  *out = v;
  return true;
}

// "0100007F:0CEA" -> address (as the table holds it) and port.
bool parseEndpoint(const std::string& s, DWORD* addr, WORD* port) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  unsigned long a, p;
  // Exactly eight digits, a colon and four digits. An IPv6 end point, with 32 address digits, is
  // refused here.
  if (s.size() - colon - 1 != 4 || colon != 8) return false;
  if (!parseHex(s.substr(0, colon), 0xFFFFFFFFul, &a) || !parseHex(s.substr(colon + 1), 0xFFFF, &p))
    return false;
  *addr = DWORD(a);
  *port = WORD(p);
  return true;
}

// The values of one line before they become a row; state is still the Linux number. Nothing is
// preset, so the members count only after parseLine has returned true.
struct Fields {
  DWORD localAddr, remoteAddr;
  WORD localPort, remotePort;
  unsigned long state;
  uint32_t uid;
  uint64_t inode;
};

// True for an empty string too, so callers test for that themselves.
bool allDigits(const std::string& s) { return std::all_of(s.begin(), s.end(), ::isdigit); }

// One data line: "sl: local remote st tx:rx tr:when retrnsmt uid timeout inode ...". A line
// that ends before the inode has none (0).
bool parseLine(const std::string& line, Fields* f) {
  std::istringstream in(line);
  std::string sl, local, remote, st, queues, timer, retr, uid, timeout, inode;
  if (!(in >> sl >> local >> remote >> st >> queues >> timer >> retr >> uid)) return false;
  in >> timeout >> inode;
  // Nineteen digits always fit in 64 bits, so stoull cannot throw. A longer or non-numeric inode
  // becomes 0, which the owner lookup treats as a socket nobody holds.
  f->inode = !inode.empty() && inode.size() <= 19 && allDigits(inode) ? std::stoull(inode) : 0;
  if (sl.empty() || sl.back() != ':') return false;
  if (!parseEndpoint(local, &f->localAddr, &f->localPort)) return false;
  if (!parseEndpoint(remote, &f->remoteAddr, &f->remotePort)) return false;
  if (!parseHex(st, 0xFF, &f->state)) return false;
  // Ten digits keep stoull in range; the check below then refuses what 32 bits cannot hold, such
  // as 4294967296.
  if (uid.empty() || uid.size() > 10 || !allDigits(uid)) return false;
  const unsigned long long u = std::stoull(uid);
  if (u > 0xFFFFFFFFull) return false;
  f->uid = uint32_t(u);
  return true;
}

// Calls fn for the lines that parse, in the order of the text. The first line is dropped unseen,
// so the text must start with the titles; empty text makes no calls.
template <class Fn>
void eachDataLine(const std::string& text, Fn fn) {
  std::istringstream in(text);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {  // the column titles
      header = false;
      continue;
    }
    Fields f;
    if (parseLine(line, &f)) fn(f);
  }
}

bool readAll(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ENOENT stands in when the failed open left errno at 0, so that the caller still gets an
    // error.
    return fail(WinErrorFromErrno(errno ? errno : ENOENT), false);
  }
  // Files under /proc report a size of 0, so the text is streamed to its end, not sized first.
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

uint32_t networkOrder(DWORD tableAddr) { return ntohl(tableAddr); }

}  // namespace

std::vector<TcpTableRow> parseProcNetTcp(const std::string& text) {
  std::vector<TcpTableRow> rows;
  eachDataLine(text, [&](const Fields& f) {
    const DWORD state = windowsTcpState(unsigned(f.state));
    if (!state) return;
    rows.push_back(
        TcpTableRow{state, f.localAddr, f.localPort, f.remoteAddr, f.remotePort, f.uid, f.inode});
  });
  return rows;
}

// Takes rows in any state, unlike the TCP form, and leaves out the remote end and the inode.
std::vector<UdpTableRow> parseProcNetUdp(const std::string& text) {
  std::vector<UdpTableRow> rows;
  eachDataLine(text, [&](const Fields& f) {
    rows.push_back(UdpTableRow{f.localAddr, f.localPort, f.uid});
  });
  return rows;
}

// State and uid are not part of the key. Rows with the same two ends keep the order of the text,
// which decides the one an owner scan meets first.
void sortTcpRows(std::vector<TcpTableRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const TcpTableRow& a, const TcpTableRow& b) {
    return std::make_tuple(networkOrder(a.localAddr), a.localPort, networkOrder(a.remoteAddr),
                           a.remotePort) < std::make_tuple(networkOrder(b.localAddr), b.localPort,
                                                           networkOrder(b.remoteAddr),
                                                           b.remotePort);
  });
}

void sortUdpRows(std::vector<UdpTableRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const UdpTableRow& a, const UdpTableRow& b) {
    return std::make_tuple(networkOrder(a.localAddr), a.localPort) <
           std::make_tuple(networkOrder(b.localAddr), b.localPort);
  });
}

ProcNetPortTables::ProcNetPortTables(std::string root) : root_(std::move(root)) {}

// The caller's rows are replaced only once the file has been read; after a failure they are as
// before.
bool ProcNetPortTables::tcpTable(std::vector<TcpTableRow>& rows) {
  std::string text;
  if (!readAll(root_ + "/tcp", &text)) return false;
  rows = parseProcNetTcp(text);
  sortTcpRows(rows);
  return true;
}

bool ProcNetPortTables::udpTable(std::vector<UdpTableRow>& rows) {
  std::string text;
  if (!readAll(root_ + "/udp", &text)) return false;
  rows = parseProcNetUdp(text);
  sortUdpRows(rows);
  return true;
}

namespace {
std::mutex& portTablesMutex() {
  static std::mutex m;
  return m;
}
// Empty means the machine's own source. Touch it only with portTablesMutex held.
std::shared_ptr<PortTableSource>& installed() {
  static std::shared_ptr<PortTableSource> s;
  return s;
}
}  // namespace

// The lock covers the choice, not the use. The reference owns nothing, so a source must not be
// replaced while a caller still works with it.
PortTableSource& portTables() {
  static MachinePortTables real;
  std::lock_guard lk(portTablesMutex());
  return installed() ? *installed() : real;
}

// The old source may be destroyed here with the mutex held, so its destructor must not call
// portTables() or setPortTables().
void setPortTables(std::shared_ptr<PortTableSource> source) {
  std::lock_guard lk(portTablesMutex());
  installed() = std::move(source);
}

bool PortTableSource::tcpSocketOwner(TcpEndpoint local, TcpEndpoint remote, uint32_t* uid) {
  std::vector<TcpTableRow> rows;
  if (!tcpTable(rows)) return false;
  for (const TcpTableRow& r : rows) {
    // A listening or ownerless row does not end the search: a later row with the same ends can
    // still match.
    if (r.localAddr == local.addr && r.localPort == local.port && r.remoteAddr == remote.addr &&
        r.remotePort == remote.port && r.state != MIB_TCP_STATE_LISTEN && r.inode != 0) {
      *uid = r.uid;
      return true;
    }
  }
  return fail(ERROR_FILE_NOT_FOUND, false);
}

namespace {

// The netlink answer carries the raw Linux state, where MIB_TCP_STATE_LISTEN (2) would mean
// SYN_SENT.
constexpr uint8_t kLinuxTcpListen = 10;

class NetlinkSocket {
 public:
  // A failed open leaves fd at -1 and errno set, which the caller must read before another system
  // call.
  NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~NetlinkSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool MachinePortTables::tcpSocketOwner(TcpEndpoint local, TcpEndpoint remote, uint32_t* uid) {
  NetlinkSocket diag;
  if (diag.fd() < 0) return fail(WinErrorFromErrno(errno), false);
  // Header (16 bytes) and request (56) lie back to back, so sizeof ask, 72, is the message length.
  // The braces zero the rest, so no interface is named.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;  // one socket, not a dump
  ask.header.nlmsg_seq = 1;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0u;
  ask.request.id.idiag_sport = htons(local.port);
  ask.request.id.idiag_dport = htons(remote.port);
  ask.request.id.idiag_src[0] = local.addr;  // the tables' form is the wire's byte order
  ask.request.id.idiag_dst[0] = remote.addr;
  // No cookie is known, so the kernel matches on the addresses and ports alone.
  ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  // A port id of 0, left by the braces, addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.fd(), &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) != ssize_t(sizeof ask))
    return fail(WinErrorFromErrno(errno), false);
  // The kernel answers a request for one socket while it takes the request: the answer is there.
  alignas(nlmsghdr) char answer[1024];
  // Without a queued answer this fails at once, where a plain recv would hang.
  const ssize_t n = ::recv(diag.fd(), answer, sizeof answer, MSG_DONTWAIT);
  if (n < 0) return fail(WinErrorFromErrno(errno), false);
  const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
  // NLMSG_OK comes first because it proves the header was received whole. An unknown socket is
  // answered with an error message, whose type differs, and so ends here as not found.
  if (!NLMSG_OK(header, size_t(n)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return fail(ERROR_FILE_NOT_FOUND, false);
  // The kernel may answer with a listener on the local port when no connection matches, so the
  // state and both ends are compared before the uid counts.
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  // No inode: no process holds it (closed, or the remnant TIME_WAIT leaves, whose uid is 0).
  if (found->idiag_inode == 0 || found->idiag_state == kLinuxTcpListen ||
      found->id.idiag_src[0] != local.addr || found->id.idiag_sport != htons(local.port) ||
      found->id.idiag_dst[0] != remote.addr || found->id.idiag_dport != htons(remote.port))
    return fail(ERROR_FILE_NOT_FOUND, false);
  *uid = found->idiag_uid;
  return true;
}

namespace {

// A dotted loopback address (127.x) in the tables' form.
bool loopbackAddress(const std::string& dotted, DWORD* addr) {
  in_addr a{};
  if (::inet_pton(AF_INET, dotted.c_str(), &a) != 1) return false;
  *addr = DWORD(a.s_addr);
  return (networkOrder(*addr) >> 24) == 127;
}

}  // namespace

bool loopbackPeerUid(const std::string& localAddr, WORD localPort, const std::string& remoteAddr,
                     WORD remotePort, uint32_t* uid) {
  TcpEndpoint local, remote;
  if (!loopbackAddress(localAddr, &local.addr) || !loopbackAddress(remoteAddr, &remote.addr))
    return fail(ERROR_FILE_NOT_FOUND, false);
  local.port = localPort;
  remote.port = remotePort;
  // The other end's socket: its own end is our remote one.
  return portTables().tcpSocketOwner(remote, local, uid);
}

// The real uid, not the effective one.
uint32_t currentUid() { return uint32_t(::getuid()); }

}  // namespace plat
