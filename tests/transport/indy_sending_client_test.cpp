// The sending client against a loopback server: sends from several threads arrive in order per
// thread, a send that does not fit answers false and loses nothing already queued, and Send
// gives up after its lock time-out on the virtual clock.
#include "transport/indy_sending_client.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "plat/clock.h"
#include "plat/sync.h"
#include "support/debug_lines.h"
#include "support/streaming_fixture.h"

namespace {

const std::string kPostHead =
    "POST /GetAudio.cgi HTTP/1.1\r\nContent-Type: audio/wav\r\nContent-Length: 2147483647\r\n\r\n";

class TTestSendingClient : public TIndySendingClient {
 public:
  using TIndySendingClient::sendQueue;
  using TIndySendingClient::TIndySendingClient;
  using TIndySendingClient::wakeThread;
};

class SendingClientTest : public streamtest::StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    client = new TTestSendingClient(nullptr);
    client->SetName("speaker");
    client->OnBgStreamSetup = [this](TObject* sender,
                                     const std::shared_ptr<TBlockingSocket>& http) {
      EXPECT_EQ(sender, client);
      if (setupGate) setupGate->WaitFor(INFINITE);
      http->Connect("127.0.0.1", port, 5000);
      http->WriteStr(kPostHead);
    };
  }
  void TearDown() override {
    if (setupGate) setupGate->SetEvent();
    delete client;
    drainQueue();
  }
  bool send(const std::string& bytes) { return client->Send(bytes.data(), int32_t(bytes.size())); }
  // The bytes the server got after the request head.
  std::string body() const {
    if (received.empty() || received[0].size() < kPostHead.size()) return "";
    return received[0].substr(kPostHead.size());
  }
  void startAndWaitForStreaming() {
    client->startStreaming(requester);
    ASSERT_TRUE(hubtest::serveUntil([&] {
      return client->isStreaming() && !received.empty() && received[0] == kPostHead &&
             hasReply("Streaming has begun for the component named: speaker");
    }));
  }

  TTestSendingClient* client = nullptr;
  std::unique_ptr<TEvent> setupGate;
};

TEST_F(SendingClientTest, SendsFromThreeThreadsArriveInOrderPerThread) {
  startAndWaitForStreaming();
  const int kChunks = 60;
  std::vector<std::unique_ptr<streamtest::TFnThread>> senders;
  std::vector<int> refused(3, 0);
  for (int t = 0; t < 3; ++t) {
    senders.push_back(std::make_unique<streamtest::TFnThread>([this, t, &refused] {
      for (int i = 0; i < kChunks; ++i) {
        const std::string chunk =
            std::string(1, char('A' + t)) + char('0' + i / 10) + char('0' + i % 10) + ";";
        if (!send(chunk)) ++refused[t];
      }
    }));
  }
  for (auto& s : senders) s->Start();
  for (auto& s : senders) s->WaitFor();
  EXPECT_EQ(refused, std::vector<int>(3, 0));
  ASSERT_TRUE(hubtest::serveUntil([&] { return body().size() == size_t(3 * kChunks * 4); }));

  std::map<char, std::vector<int>> perThread;
  const std::string all = body();
  for (size_t pos = 0; pos + 4 <= all.size(); pos += 4) {
    ASSERT_EQ(all[pos + 3], ';') << all.substr(pos, 4);
    perThread[all[pos]].push_back((all[pos + 1] - '0') * 10 + (all[pos + 2] - '0'));
  }
  ASSERT_EQ(perThread.size(), 3u);
  std::vector<int> expected;
  for (int i = 0; i < kChunks; ++i) expected.push_back(i);
  for (const auto& [letter, sequence] : perThread) EXPECT_EQ(sequence, expected) << letter;
}

// The designed chunk fits the queue whole; what comes after it while nothing is drained is
// refused and leaves the queue as it was.
TEST_F(SendingClientTest, ASendThatDoesNotFitAnswersFalseAndLosesNothingQueued) {
  hubtest::DebugCapture debug;
  setupGate = std::make_unique<TEvent>();  // the thread waits before it connects
  client->startStreaming(requester);

  std::string chunk(INDY_SEND_CHUNK_SIZE, '\0');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(0x80 + i % 113);
  EXPECT_TRUE(send(chunk));
  EXPECT_FALSE(send("x"));
  EXPECT_FALSE(send(chunk));
  EXPECT_TRUE(sockettest::debugHas(
      debug,
      "(TIndySendingClient.Send) The data did not fit in the send queue and was not queued"));
  EXPECT_EQ(client->sendQueue().getDataLength(), INDY_SEND_CHUNK_SIZE);

  setupGate->SetEvent();
  ASSERT_TRUE(hubtest::serveUntil([&] { return body().size() >= chunk.size(); }));
  EXPECT_TRUE(body() == chunk);
  EXPECT_TRUE(send("after"));
  ASSERT_TRUE(hubtest::serveUntil([&] { return body().size() == chunk.size() + 5; }));
  EXPECT_EQ(body().substr(chunk.size()), "after");
}

TEST_F(SendingClientTest, SendRefusesWhatItCannotQueue) {
  EXPECT_FALSE(send("no thread yet"));
  EXPECT_EQ(raisedMessage([&] { client->Send(nullptr, 4); }),
            "(TIndySendingClient.Send) The buffer pointer is unassigned.");
  startAndWaitForStreaming();
  EXPECT_FALSE(client->Send("abc", 0));
  EXPECT_FALSE(client->Send("abc", -1));
  EXPECT_TRUE(send("abc"));
  ASSERT_TRUE(hubtest::serveUntil([&] { return body() == "abc"; }));
}

// A queue held by another thread: Send gives up after its lock wait, the drainer reports its own
// lock time-out and tries again, and everything moves on once the queue is free.
TEST_F(SendingClientTest, SendGivesUpAfterItsLockWait) {
  hubtest::DebugCapture debug;
  startAndWaitForStreaming();
  TEvent taken, release;
  streamtest::TFnThread holder([&] {
    client->sendQueue().lock(INFINITE);
    taken.SetEvent();
    release.WaitFor(INFINITE);
    client->sendQueue().unlock();
  });
  holder.Start();
  taken.WaitFor(INFINITE);

  const plat::Ticks before = plat::clock().ticks();
  EXPECT_FALSE(send("late"));
  EXPECT_EQ(plat::clock().ticks() - before, INDY_SEND_QUEUE_LOCK_TIME_OUT_MS);

  Sleep(2500);  // the drainer's own wait runs out meanwhile
  EXPECT_TRUE(sockettest::debugHas(
      debug,
      "(TIndySendingClient.ourOnBgStreaming) Lock time-out occurred while waiting for access to "
      "the send queue.  Time-out value (milliseconds): 1000"));

  release.SetEvent();
  holder.WaitFor();
  EXPECT_TRUE(send("on time"));
  ASSERT_TRUE(hubtest::serveUntil([&] { return body() == "on time"; }));
}

// A stop that comes while the drainer waits for the queue, which it then finds empty, ends the
// thread at once: the drainer's reset of its data signal does not swallow the stop's wake-up and
// leave it in its data wait (on a standing clock, for ever).
TEST_F(SendingClientTest, AStopWhileTheDrainerWaitsForTheQueueEndsItWithoutItsDataWait) {
  startAndWaitForStreaming();
  TEvent taken, release;
  streamtest::TFnThread holder([&] {
    client->sendQueue().lock(INFINITE);
    taken.SetEvent();
    release.WaitFor(INFINITE);
    client->sendQueue().unlock();
  });
  holder.Start();
  taken.WaitFor(INFINITE);
  client->wakeThread();  // the drainer leaves its data wait for the queue's lock ...
  time_->advance(0);     // ... and waits there

  const plat::Ticks before = plat::clock().ticks();
  client->stopStreaming(requester);
  release.SetEvent();
  holder.WaitFor();
  ASSERT_TRUE(hubtest::serveUntil(
      [&] { return hasReply("Streaming has ended for the component named: speaker"); }));
  EXPECT_LT(plat::clock().ticks() - before, plat::Ticks(INDY_SEND_DATA_WAIT_MS));
}

}  // namespace
