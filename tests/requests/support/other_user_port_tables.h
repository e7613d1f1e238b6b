#pragma once
// Port tables for tests of a job-server port: the machine's own, with every end point owned by
// another user, so that the port takes each peer for one of another user and refuses it.
// Install with plat::setPortTables; test threads only.
#include <vector>

#include "plat/port_tables.h"

namespace rrmtest {

class OtherUserTables : public plat::PortTableSource {
 public:
  bool tcpTable(std::vector<plat::TcpTableRow>& rows) override {
    if (!real_.tcpTable(rows)) return false;
    for (auto& r : rows) r.uid = plat::currentUid() + 1;
    return true;
  }
  bool udpTable(std::vector<plat::UdpTableRow>& rows) override { return real_.udpTable(rows); }

 private:
  plat::ProcNetPortTables real_;
};

}  // namespace rrmtest
