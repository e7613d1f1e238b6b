#pragma once
// The machine's TCP and UDP end points as port records, and the search for a free port for a
// listening socket (floor 10000, ceiling 64000). Over plat's port tables (which tests replace).
// Any thread. A port found free is only free at the moment of the search: the form with a
// try-bind step binds it at once and goes on past a port taken meanwhile.
#include <functional>
#include <string>
#include <vector>

#include "plat/port_tables.h"

struct TPortRecord {
  std::string address;        // "127.  0.  0.  1": each byte right-aligned in 3, lowest first
  int port = 0;               // host order
  std::string remoteAddress;  // same form; empty for UDP
  int remotePort = 0;         // 0 for UDP and when the remote address is 0
  std::string state;          // TCP state name; empty for UDP
};

using TDynamicPortRecordArray = std::vector<TPortRecord>;

// The text form of a table address (lowest-addressed byte first, each right-aligned in 3).
std::string portRecordAddressText(DWORD tableAddr);
// "closed", "listening" ... "delete_tcb" for the states 1..12; "" otherwise.
std::string tcpStateName(DWORD state);

// One record per row of the TCP / UDP table, sorted as the tables are; a table that cannot be
// read raises "(Get_TCPPortRecordArray) <system text>" / "(Get_UDPPortRecordArray) Error: ...".
void Get_TCPPortRecordArray(TDynamicPortRecordArray& records);
void Get_UDPPortRecordArray(TDynamicPortRecordArray& records);
// The local ports of all TCP records then all UDP records, sorted ascending (duplicates kept).
void getPortsInUse(std::vector<int>& ports);

// The designed search over the ports in use (see the .cpp); raises "(findOpenPortForServerSocket)
// Unable to find a port number for socket server." when none is left.
int findOpenPortForServerSocket();
// The same search; each port found is handed to tryBind, which binds it and answers true, or
// answers false when it turned out to be taken: the search then goes on as if it were in use.
int findOpenPortForServerSocket(const std::function<bool(int port)>& tryBind);
// The search itself over a sorted list of ports in use (-1: none found).
int findOpenPortAmong(const std::vector<int>& portsInUse);
