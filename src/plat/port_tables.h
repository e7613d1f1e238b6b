#pragma once
// The machine's TCP and UDP end points (IPv4), as the IP Helper tables give them: addresses as
// 32-bit values with the lowest-addressed byte in the low byte, ports in host order, TCP states
// in the Windows numbering (1 closed, 2 listening ... 5 established ... 12 delete_tcb), plus the
// uid owning each end point. Read from /proc/net behind PortTableSource, which tests replace; the
// owner of one connection is asked of the kernel for that socket alone, never by reading the
// whole table. Any thread; reading never blocks on the network. Never raises for a row it cannot
// read: the row is skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

inline constexpr DWORD MIB_TCP_STATE_CLOSED = 1;
inline constexpr DWORD MIB_TCP_STATE_LISTEN = 2;
inline constexpr DWORD MIB_TCP_STATE_SYN_SENT = 3;
inline constexpr DWORD MIB_TCP_STATE_SYN_RCVD = 4;
inline constexpr DWORD MIB_TCP_STATE_ESTAB = 5;
inline constexpr DWORD MIB_TCP_STATE_FIN_WAIT1 = 6;
inline constexpr DWORD MIB_TCP_STATE_FIN_WAIT2 = 7;
inline constexpr DWORD MIB_TCP_STATE_CLOSE_WAIT = 8;
inline constexpr DWORD MIB_TCP_STATE_CLOSING = 9;
inline constexpr DWORD MIB_TCP_STATE_LAST_ACK = 10;
inline constexpr DWORD MIB_TCP_STATE_TIME_WAIT = 11;
inline constexpr DWORD MIB_TCP_STATE_DELETE_TCB = 12;

struct TcpTableRow {
  DWORD state = 0;
  DWORD localAddr = 0;
  WORD localPort = 0;
  DWORD remoteAddr = 0;
  WORD remotePort = 0;
  uint32_t uid = 0;
  // 0 when no process holds the socket (closed by its process, or what TIME_WAIT leaves): the
  // uid of such a row tells nothing about who made the connection.
  uint64_t inode = 0;
};

// One end of a TCP connection: the address as the tables hold it, the port in host order.
struct TcpEndpoint {
  DWORD addr = 0;
  WORD port = 0;
};

struct UdpTableRow {
  DWORD localAddr = 0;
  WORD localPort = 0;
  uint32_t uid = 0;
};

// Where the tables come from.
class PortTableSource {
 public:
  virtual ~PortTableSource() = default;
  // Sorted by local address, local port, remote address, remote port (addresses compared in
  // network order). False with the last error set when the table cannot be read.
  virtual bool tcpTable(std::vector<TcpTableRow>& rows) = 0;
  virtual bool udpTable(std::vector<UdpTableRow>& rows) = 0;
  // The uid of the process that holds the TCP socket whose own end is `local` and whose other end
  // is `remote`, both matched whole (address and port). False when no process holds such a socket
  // (there is none, it is listening, or only its closed remnant is left). The base looks in
  // tcpTable(); the machine's source asks the kernel about that one socket.
  virtual bool tcpSocketOwner(TcpEndpoint local, TcpEndpoint remote, uint32_t* uid);
};

// Reads <root>/tcp and <root>/udp in the /proc/net text form.
class ProcNetPortTables final : public PortTableSource {
 public:
  explicit ProcNetPortTables(std::string root = "/proc/net");
  bool tcpTable(std::vector<TcpTableRow>& rows) override;
  bool udpTable(std::vector<UdpTableRow>& rows) override;

 private:
  std::string root_;
};

// The machine's own: the tables from /proc/net, the owner of one socket from the kernel's socket
// diagnostics (one request for that socket).
class MachinePortTables final : public PortTableSource {
 public:
  bool tcpTable(std::vector<TcpTableRow>& rows) override { return files_.tcpTable(rows); }
  bool udpTable(std::vector<UdpTableRow>& rows) override { return files_.udpTable(rows); }
  bool tcpSocketOwner(TcpEndpoint local, TcpEndpoint remote, uint32_t* uid) override;

 private:
  ProcNetPortTables files_;
};

// The text of a /proc/net/tcp or /proc/net/udp file as rows (unsorted; bad lines skipped).
std::vector<TcpTableRow> parseProcNetTcp(const std::string& text);
std::vector<UdpTableRow> parseProcNetUdp(const std::string& text);
// Sorts rows as the tables give them.
void sortTcpRows(std::vector<TcpTableRow>& rows);
void sortUdpRows(std::vector<UdpTableRow>& rows);

// The current source (MachinePortTables until one is installed; nullptr restores it).
PortTableSource& portTables();
void setPortTables(std::shared_ptr<PortTableSource> source);

// The uid of the process at the other end of a loopback connection of this machine (both ends
// 127.x, dotted): the owner of the socket whose own end is the remote address and port and whose
// other end is the local address and port, each pair matched whole. For an accepted connection
// pass GetXAddr(), GetXPort(), GetPeerAddr(), GetPeerPort(). False when it is no loopback
// connection or no process holds that socket: the other end's user is then unknown.
bool loopbackPeerUid(const std::string& localAddr, WORD localPort, const std::string& remoteAddr,
                     WORD remotePort, uint32_t* uid);
// The uid this process runs as.
uint32_t currentUid();

}  // namespace plat
