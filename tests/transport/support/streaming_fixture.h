#pragma once
// Shared by the streaming-client tests: the virtual clock, a loopback server on 127.0.0.1 that
// keeps what each connection sent, a requester that records the replies it is given (on the
// main thread), and a plat thread that runs a function.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/fn_thread.h"
#include "common/pumps.h"
#include "common/virtual_time.h"
#include "foundation/records/associative_array.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "plat/thread.h"
#include "transport/simple_results.h"
#include "transport/tiny_sockets.h"

namespace streamtest {

using hubtest::TFnThread;

// The virtual clock, and a requester that records the replies it is given (on the main thread).
class RequesterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    newTinySocketEasyInterface_direct(
        "requester", "TTestRequester", requester, [](std::string& id) { id = "step-1"; },
        [this](const IPtr<IErrorObject>& e, bool) {
          std::string text;
          e->getErrorMessage(text);
          replies.push_back("error: " + text);
        },
        [this](const std::string& m) { replies.push_back("message: " + m); },
        [this](const IPtr<IAssociativeArray>& r) {
          Variant v;
          r->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
          replies.push_back(v.AsString());
        },
        [](const IPtr<ICustomCommandJob>&) {});
  }
  // The client goes before this: call from the test's TearDown after freeing it.
  void drainQueue() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  bool hasReply(const std::string& text) const {
    for (const auto& r : replies)
      if (r == text) return true;
    return false;
  }

  hubtest::VirtualTime time_{46000.0};
  IPtr<ITinySocketEasyInterface_direct> requester;
  std::vector<std::string> replies;
};

// Adds a loopback server on 127.0.0.1 that keeps what each connection sent.
class StreamingTest : public RequesterTest {
 protected:
  void SetUp() override {
    RequesterTest::SetUp();
    server.Addr = "127.0.0.1";
    server.Port = "0";
    server.OnClientConnect = [this](TWSocketServer*, TWSocketClient* c, WORD) {
      const size_t index = received.size();
      received.emplace_back();
      c->OnDataAvailable = [this, index](TWSocket* s, WORD) {
        received[index] += s->ReceiveStr();
        if (onReceived) onReceived(s, index);
      };
    };
    server.Listen();
    port = server.GetXPort();
  }

  TWSocketServer server;
  WORD port = 0;
  // What each accepted connection sent, in accept order.
  std::vector<std::string> received;
  std::function<void(TWSocket*, size_t)> onReceived;
};

}  // namespace streamtest
