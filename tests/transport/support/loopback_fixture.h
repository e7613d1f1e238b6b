#pragma once
// A socket test on the virtual clock with both ends on the test thread: a loopback server on
// 127.0.0.1 (a port the system chose), a pump that serves the queue until a condition holds,
// and a queue emptied at the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/pumps.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "plat/socket_server.h"

namespace sockettest {

class LoopbackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }

  void startServer() {
    server.Addr = "";
    server.Port = "0";
    server.Listen();
  }
  std::string port() const { return std::to_string(server.GetXPort()); }

  hubtest::VirtualTime time_{46000.0};
  TWSocketServer server;
};

}  // namespace sockettest
