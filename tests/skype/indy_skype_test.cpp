// The call-sound end points against a peer in this process that plays the Skype client: the
// refusals of the controls and their threads, the life of one listen as the main thread sees it
// (listening, connected, closed, ended), the blocks the receive side hands on, the send queue's
// limit (nothing queued is lost), the wait for the client that runs out after 30 s of virtual
// time, and the loopback-only listener.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/blocking_socket.h"
#include "plat/host_addresses.h"
#include "plat/messages.h"
#include "plat/socket_errors.h"
#include "skype/indy_skype_receive.h"
#include "skype/indy_skype_send.h"

namespace {

// Serves the test thread's queue (without moving virtual time) until cond holds, at most 10 s of
// real time.
bool serveUntil(const std::function<bool()>& cond) {
  // The bound is a number of rounds, so a condition that never holds makes the caller's assertion
  // fail instead of hanging the test. cond runs several times per round and must therefore have no
  // side effects.
  for (int i = 0; i < 10000 && !cond(); ++i) {
    plat::ProcessPendingMessages();
    if (cond()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    hubtest::pumpUntilIdle();
    if (!cond()) Sleep(0);
  }
  // Checked once more because the pumping in the last round may have just made the condition true.
  return cond();
}

// The events of one control in the order the main thread got them.
struct EventLog {
  std::vector<std::string> seen;
  // The handlers hold a pointer to this log, so it must stay in place for as long as the control
  // can raise events. They write to seen without a lock, which relies on these events being raised
  // on the thread that serves the queue.
  void attach(TIndySkype& c) {
    c.OnBeginListening = [this](TIndySkype*, TIdSimpleServer*) { seen.push_back("listening"); };
    c.OnConnected = [this](TIndySkype*, TIdSimpleServer*) { seen.push_back("connected"); };
    c.OnDisconnected = [this](TIndySkype*, TIdSimpleServer*) { seen.push_back("disconnected"); };
    c.OnEndListening = [this](TIndySkype*, TIdSimpleServer*) { seen.push_back("ended"); };
  }
  bool has(const std::string& e) const {
    return std::find(seen.begin(), seen.end(), e) != seen.end();
  }
};

// A substring match, so a line may carry other text around the message. One test also uses it the
// other way round, to show that no line mentions a control.
bool hasLineContaining(const hubtest::DebugCapture& debug, const std::string& text) {
  for (const std::string& line : debug.lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// As fixture members, the virtual clock and the debug capture exist before a test's controls are
// built and outlive them, so what a control does while being destroyed still happens under both.
class IndySkypeTest : public ::testing::Test {
 protected:
  hubtest::VirtualTime time_;
  hubtest::DebugCapture debug_;
};

TEST_F(IndySkypeTest, MisuseIsRefusedWithItsMessage) {
  TIndySkypeReceive receive("IndySkypeReceive1");
  TIndySkypeSend send("IndySkypeSend1");
  // The receive thread rows borrow this handle too. They only need one that is not 0, so that the
  // window check passes and the check under test is reached.
  const HWND w = send.windowHandle();
  const char* const sendCreate = "(TIndySkypeListenThread_send.Create) ";
  struct Row {
    const char* what;
    std::function<void()> run;
    std::string message;
  };
  // Apart from the row's own mistake the arguments are acceptable, so the message shows which
  // check refused. The order of checks shows in one row: a queue of 0 with a delivery size of 320
  // breaks both queue rules, and the expected text is that of the "less than 1" rule. The lambdas
  // refer to the local controls and must run while those live.
  const std::vector<Row> rows = {
      {"Listen(0)", [&] { send.Listen(0); },
       "(TIndySkype.Listen) The port to listen on is 0 or less."},
      {"Listen(-5)", [&] { receive.Listen(-5); },
       "(TIndySkype.Listen) The port to listen on is 0 or less."},
      {"receive thread, port 0",
       [&] { TIndySkypeListenThread_receive t(&receive, 0, w, 320, nullptr); },
       "(TIndySkypeListenThread.Create) Invalid listen port: 0"},
      {"receive thread, window 0",
       [&] { TIndySkypeListenThread_receive t(&receive, 4000, 0, 320, nullptr); },
       "(TIndySkypeListenThread.Create) The window handle to notify is 0."},
      {"receive thread, no control",
       [&] { TIndySkypeListenThread_receive t(nullptr, 4000, w, 320, nullptr); },
       "(TIndySkypeListenThread_receive.Create) The TIndySkypeReceive component is unassigned."},
      {"receive thread, size 0",
       [&] { TIndySkypeListenThread_receive t(&receive, 4000, w, 0, nullptr); },
       "(TIndySkypeListenThread_receive.Create) The read delivery size is zero or less."},
      {"send thread, queue 0",
       [&] { TIndySkypeListenThread_send t(&send, 4000, w, 0, 320, nullptr); },
       std::string(sendCreate) + "The send buffer queue size is less than 1."},
      {"send thread, queue below delivery",
       [&] { TIndySkypeListenThread_send t(&send, 4000, w, 319, 320, nullptr); },
       std::string(sendCreate) + "The send buffer queue size is less than the delivery size."},
      {"send thread, no control",
       [&] { TIndySkypeListenThread_send t(nullptr, 4000, w, 640, 320, nullptr); },
       std::string(sendCreate) + "The TIndySkypeSend component is unassigned."},
      {"send thread, delivery 0",
       [&] { TIndySkypeListenThread_send t(&send, 4000, w, 640, 0, nullptr); },
       std::string(sendCreate) + "The write delivery size is zero or less."},
      {"Send(nullptr)", [&] { send.Send(nullptr, 4); },
       "(TIndySkypeSend.Send) The data pointer is unassigned."},
      {"Send(0 bytes)", [&] { send.Send("x", 0); },
       "(TIndySkypeSend.Send) The data length is 0 or negative."},
      {"Send unconnected", [&] { send.Send("x", 1); },
       "(TIndySkypeSend.Send) The indy server is not connected."},
      {"clearSendBuffer unconnected", [&] { send.clearSendBuffer(); },
       "(TIndySkypeSend.clearSendBuffer) The indy server is not connected."},
      {"getBufferedByteCount idle", [&] { send.getBufferedByteCount(); },
       "(TIndySkypeSend.getBufferedByteCount) The listen thread is not active."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(raisedMessage(r.run), r.message);
  }
  // The refused Listen(0) must leave no trace: no listen running and no port remembered.
  EXPECT_FALSE(send.isListening());
  EXPECT_EQ(send.listenPort(), 0);
}

TEST_F(IndySkypeTest, TheHiddenWindowCallsTheEventOfEachNoticeOfItsOwnServerOnly) {
  TIndySkypeReceive receive("IndySkypeReceive1");
  EventLog events;
  events.attach(receive);
  const HWND w = receive.windowHandle();
  // Each notice carries the address of the server it concerns, and the window compares it with its
  // control's own server before it raises an event.
  const auto own = reinterpret_cast<LPARAM>(receive.simpleServer());
  TIdSimpleServer other;
  PostMessage(w, WM_INDYSKYPE_BEGIN_LISTENING, 0, own);
  PostMessage(w, 74, 0, own);  // swallowed
  // A connected notice without a server and a disconnected notice from another server: neither may
  // reach the log, and each leaves its own debug line.
  PostMessage(w, WM_CCE_CLIENT_CONNECTED, 0, 0);
  PostMessage(w, WM_CCE_CLIENT_DISCONNECTED, 0, reinterpret_cast<LPARAM>(&other));
  PostMessage(w, WM_INDYSKYPE_END_LISTENING, 0, own);
  hubtest::pumpUntilIdle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"listening", "ended"}));
  EXPECT_TRUE(hasLineContaining(debug_, "(TIndySkype.ourWndProc() The LParam parameter is 0."));
  EXPECT_TRUE(hasLineContaining(
      debug_, "(TIndySkype.ourWndProc() The LParam parameter is not a TIdSimpleServer."));
}

TEST_F(IndySkypeTest, TheQueueTakesExactlyItsSizeAndKeepsItsBytesWhenFull) {
  TIndySkypeSend send("IndySkypeSend1");
  // A thread that never starts: its queue alone.
  TIndySkypeListenThread_send t(&send, 4000, send.windowHandle(), 64000, 320, nullptr);
  const std::vector<uint8_t> block(320, 0x9C);
  // 200 blocks of 320 bytes are exactly the 64000 the queue was created with, so the last one must
  // still fit. With no running thread nothing drains the queue, and the counts are exact.
  for (int i = 0; i < 200; ++i) t.Send(block.data(), 320);
  EXPECT_EQ(t.getBufferedByteCount(), 64000);
  EXPECT_EQ(raisedMessage<ESendBufferOverflow>([&] { t.Send(block.data(), 1); }),
            "(TIndySkypeListenThread_send.Send) Send buffer is full.");
  EXPECT_EQ(t.getBufferedByteCount(), 64000);
  t.clearSendBuffer();
  EXPECT_EQ(t.getBufferedByteCount(), 0);
  // One byte over the limit into an empty queue: the block is refused whole, not cut to fit, so
  // the count stays 0. The same buffer with 64000 bytes is then taken in one call.
  std::vector<uint8_t> big(64001, 1);
  EXPECT_EQ(raisedMessage<ESendBufferOverflow>([&] { t.Send(big.data(), 64001); }),
            "(TIndySkypeListenThread_send.Send) Send buffer is full.");
  EXPECT_EQ(t.getBufferedByteCount(), 0);
  t.Send(big.data(), 64000);
  EXPECT_EQ(t.getBufferedByteCount(), 64000);
}

TEST_F(IndySkypeTest, OneListenFromListeningToTheClientsCloseAndBackToIdle) {
  TIndySkypeReceive receive("IndySkypeReceive1");
  EventLog events;
  events.attach(receive);
  // Counted up after the bytes are appended, so a count of 3 means that all three blocks are
  // already in got.
  std::atomic<int> blocks{0};
  std::string got;  // written by the listen thread, read after it ended
  receive.OnBgDataAvailable = [&](TIdSimpleServer* s, const uint8_t* data, int count) {
    EXPECT_EQ(s, receive.simpleServer());
    EXPECT_EQ(count, 320);
    got.append(reinterpret_cast<const char*>(data), size_t(count));
    ++blocks;
  };
  const int port = receive.ListenOnFreePort();
  ASSERT_GT(port, 0);
  EXPECT_EQ(receive.listenPort(), port);
  EXPECT_TRUE(receive.isListening());
  ASSERT_TRUE(serveUntil([&] { return events.has("listening"); }));

  TBlockingSocket client;
  client.Connect("127.0.0.1", WORD(port), 5000);
  ASSERT_TRUE(serveUntil([&] { return events.has("connected"); }));
  EXPECT_TRUE(receive.isConnected());
  std::string sound;
  // The pattern repeats every 100 bytes, which does not divide 320, so the blocks start at
  // different points: 0x80, then 0x80 + 20, then 0x80 + 40. Swapped, repeated or shifted blocks
  // would therefore make got differ from sound.
  for (int i = 0; i < 960; ++i) sound.push_back(char(0x80 + i % 100));  // three blocks
  client.WriteStr(sound);
  // All blocks are awaited before the client closes, so the comparison does not depend on how a
  // close treats sound still under way.
  ASSERT_TRUE(serveUntil([&] { return blocks.load() == 3; }));
  client.Close();
  ASSERT_TRUE(serveUntil([&] { return events.has("ended") && !receive.isListening(); }));
  EXPECT_EQ(got, sound);
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{"listening", "connected", "disconnected", "ended"}));
  EXPECT_FALSE(receive.isConnected());
  EXPECT_FALSE(hasLineContaining(debug_, "IndySkypeReceive1"));  // no error entry
  // A new listen takes the client again.
  const int again = receive.ListenOnFreePort();
  TBlockingSocket second;
  second.Connect("127.0.0.1", WORD(again), 5000);
  ASSERT_TRUE(serveUntil([&] { return receive.isConnected(); }));
  receive.disconnect();
  ASSERT_TRUE(serveUntil([&] { return !receive.isListening(); }));
}

TEST_F(IndySkypeTest, AFullQueueRaisesOverflowAndTheClientGetsEveryQueuedByteInOrder) {
  TIndySkypeSend send("IndySkypeSend1");
  EventLog events;
  events.attach(send);
  const int port = send.ListenOnFreePort();
  TBlockingSocket client;  // reads nothing until the queue is full
  client.Connect("127.0.0.1", WORD(port), 5000);
  ASSERT_TRUE(serveUntil([&] { return events.has("connected"); }));
  EXPECT_EQ(send.getBufferedByteCount(), 0);
  // Numbered 320-byte blocks until the queue refuses one: the socket's buffers fill first, then
  // the queue behind the writer that waits on them.
  uint32_t accepted = 0;
  std::string overflow;
  // The cap of 200000 blocks ends the loop even if the queue never refuses; overflow is then empty
  // and the assertion after the loop fails.
  for (; accepted < 200000 && overflow.empty();) {
    std::vector<uint8_t> block(320, 0);
    // The block's number goes into its first four bytes, lowest byte first: block 300 (0x12C)
    // starts with 0x2C, 0x01, 0, 0. The reading loop below puts it together the same way.
    for (int b = 0; b < 4; ++b) block[size_t(b)] = uint8_t(accepted >> (8 * b));
    overflow = raisedMessage<ESendBufferOverflow>([&] { send.Send(block.data(), 320); });
    // raisedMessage reports a call that threw nothing with this text. It is cleared so that the
    // loop goes on, and only accepted blocks are counted.
    if (overflow == "<no exception>") {
      overflow.clear();
      ++accepted;
    }
  }
  ASSERT_EQ(overflow, "(TIndySkypeListenThread_send.Send) Send buffer is full.");
  EXPECT_GE(accepted, 200u);  // at least the queue's 64000 bytes
  // Every accepted block arrives, in order, none twice, and the refused one never.
  for (uint32_t n = 0; n < accepted; ++n) {
    const std::string block = client.ReadExactly(320);
    uint32_t number = 0;
    for (int b = 0; b < 4; ++b) number |= uint32_t(uint8_t(block[size_t(b)])) << (8 * b);
    ASSERT_EQ(number, n);
  }
  client.ReadTimeoutMs = 1000;
  // Stays 0 if a further byte arrives, which would mean that part of the refused block was sent.
  // The expected 10060 is the socket timeout code: the connection is still open and has nothing
  // more to deliver.
  int more = 0;
  try {
    client.ReadExactly(1);
  } catch (const ESocketException& e) {
    more = e.ErrorCode;
  }
  EXPECT_EQ(more, 10060);
  // Asked before the disconnect, because getBufferedByteCount raises an error once no listen
  // thread is active.
  ASSERT_TRUE(serveUntil([&] { return send.getBufferedByteCount() == 0; }));
  send.disconnect();
  ASSERT_TRUE(serveUntil([&] { return events.has("ended"); }));
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{"listening", "connected", "disconnected", "ended"}));
}

TEST_F(IndySkypeTest, AListenNobodyConnectsToEndsWithAnErrorAfter30Seconds) {
  TIndySkypeSend send("IndySkypeSend1");
  EventLog events;
  events.attach(send);
  const int port = send.ListenOnFreePort();
  // Virtual time is moved only after the listen thread has reported that it is listening.
  ASSERT_TRUE(serveUntil([&] { return events.has("listening"); }));
  // Stops one millisecond short of the limit: 29999 must change nothing, and the next single step
  // makes 30000 and ends the listen.
  time_->advance(29999);
  EXPECT_TRUE(send.isListening());
  EXPECT_FALSE(events.has("ended"));
  time_->advance(1);
  ASSERT_TRUE(serveUntil([&] { return events.has("ended") && !send.isListening(); }));
  EXPECT_TRUE(
      hasLineContaining(debug_, "(TIndySkypeListenThread.Execute) Nobody connected to port " +
                                    std::to_string(port) + " within 30 seconds."));
  // A listen that times out still reports its end, but with no client there is neither a connected
  // nor a disconnected event.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"listening", "ended"}));
}

TEST_F(IndySkypeTest, TheListenerIsReachableOnLoopbackOnly) {
  TIndySkypeReceive receive("IndySkypeReceive1");
  const int port = receive.ListenOnFreePort();
  EXPECT_EQ(receive.simpleServer()->BoundIP, "127.0.0.1");
  // On a host with only loopback addresses this loop tries nothing, and the check of BoundIP alone
  // carries the test.
  for (const std::string& address : plat::hostIpAddresses()) {
    if (address.rfind("127.", 0) == 0) continue;
    SCOPED_TRACE(address);
    TBlockingSocket other;
    int code = 0;
    try {
      other.Connect(address, WORD(port), 5000);
    } catch (const ESocketException& e) {
      code = e.ErrorCode;
    }
    // 10061 is the code for a refused connection. A listener bound to every address would accept
    // here and leave code at 0.
    EXPECT_EQ(code, 10061);
  }
  EXPECT_FALSE(receive.isConnected());
}

}  // namespace
