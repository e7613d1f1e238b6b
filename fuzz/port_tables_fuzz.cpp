// The /proc/net tcp and udp readers. Every row has a state in the Windows numbering, and rows
// written back in the same form read as the same rows.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "plat/port_tables.h"

namespace {

// A Linux state number that reads as the given Windows state.
unsigned linuxState(DWORD windows) {
  // Indexed by the Windows state: listening is 2 there and 10 in Linux, established is 5 there and
  // 1 in Linux. Entries 0 and 12 have no Linux counterpart and give 0.
  static const unsigned states[] = {0, 7, 10, 2, 3, 1, 4, 5, 8, 11, 9, 6, 0};
  return windows <= 12 ? states[windows] : 0;
}

std::string line(DWORD la, WORD lp, DWORD ra, WORD rp, unsigned st, uint32_t uid) {
  // The longest row takes 89 characters, with a ten-digit uid and a two-digit state, so nothing is
  // cut.
  char buf[160];
  // Addresses, ports and state go out in hexadecimal and the uid in decimal, so a listening row
  // shows 0A.
  std::snprintf(buf, sizeof buf,
                " 0: %08X:%04X %08X:%04X %02X 00000000:00000000 00:00000000 "
                "00000000 %u 0 1\n",
                la, lp, ra, rp, st, uid);
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto tcp = plat::parseProcNetTcp(text);
  // The kernel's tables open with a heading line, so the rebuilt text does too.
  std::string again = "header\n";
  for (const auto& r : tcp) {
    // State 12 is ruled out before the row is written back, since linuxState would turn it into 0.
    fuzz::require(r.state >= 1 && r.state <= 12 && r.state != plat::MIB_TCP_STATE_DELETE_TCB,
                  "a TCP row has a state the system gives");
    again += line(r.localAddr, r.localPort, r.remoteAddr, r.remotePort, linuxState(r.state), r.uid);
  }
  const auto back = plat::parseProcNetTcp(again);
  // Equal counts keep tcp[i] in range in the loop below.
  fuzz::require(back.size() == tcp.size(), "written TCP rows read back");
  for (size_t i = 0; i < back.size(); ++i)
    fuzz::require(back[i].state == tcp[i].state && back[i].localAddr == tcp[i].localAddr &&
                      back[i].localPort == tcp[i].localPort &&
                      back[i].remoteAddr == tcp[i].remoteAddr &&
                      back[i].remotePort == tcp[i].remotePort && back[i].uid == tcp[i].uid,
                  "a written TCP row reads the same");
  const auto udp = plat::parseProcNetUdp(text);
  std::string udpAgain = "header\n";
  // The remote end and the state are fixed fillers, as only the local address, port and uid are
  // compared afterwards.
  for (const auto& r : udp) udpAgain += line(r.localAddr, r.localPort, 0, 0, 7, r.uid);
  const auto udpBack = plat::parseProcNetUdp(udpAgain);
  fuzz::require(udpBack.size() == udp.size(), "written UDP rows read back");
  for (size_t i = 0; i < udp.size(); ++i)
    fuzz::require(udpBack[i].localAddr == udp[i].localAddr &&
                      udpBack[i].localPort == udp[i].localPort && udpBack[i].uid == udp[i].uid,
                  "a written UDP row reads the same");
  // Sorts a copy in place; the check covers the row count, not the order.
  auto sorted = tcp;
  plat::sortTcpRows(sorted);
  fuzz::require(sorted.size() == tcp.size(), "sorting keeps every row");
  return 0;
}
