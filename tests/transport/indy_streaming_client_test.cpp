// The streaming client against a loopback camera that serves a multipart JPEG stream: the
// thread sets up and streams, the handler keeps the newest complete picture and writes it to
// the frame buffer, drops give quiet reconnects, and start, re-start and stop are reported.
#include "transport/indy_streaming_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "plat/clock.h"
#include "plat/shared_memory.h"
#include "plat/socket_errors.h"
#include "plat/sync.h"
#include "support/debug_lines.h"
#include "support/streaming_fixture.h"
#include "transport/frame_buffer_records.h"
#include "transport/http_rtsp_response.h"
#include "transport/message_accumulator.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

// The shared-memory name is held in one place because the fixture creates the buffer under it and
// the first test opens the header and data sections again by the same name.
const std::string kFrames = "cam_stream_test";
const std::string kRequest = "GET /GetData.cgi HTTP/1.1\r\nAuthorization: Basic x\r\n\r\n";
const std::string kReplyHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=myboundary\r\n\r\n";

// The camera's bytes and the accumulator's separator both come from here, so they match byte for
// byte; a separator built any other way would leave the pictures undivided.
std::string partHead() { return buildMultipartJpegPartHeader("myboundary"); }

// A JPEG-like picture: SOI, bytes above 0x7F, EOI.
std::string picture(int n) {
  // The middle bytes run from 0x80 to 0xF7 (0x80 + 119), so neither a 0xFF marker byte nor the
  // ASCII text of a part head can turn up inside a picture. The length is 204 + n, and n also
  // shifts the pattern, so pictures with different numbers differ in both size and content.
  std::string s = "\xff\xd8";
  for (int i = 0; i < 200 + n; ++i) s += char(0x80 + (i * 7 + n) % 120);
  return s + "\xff\xd9";
}

// Copies the field out with memcpy, so the read needs no alignment and no object of type T at that
// address. The caller must name the field's exact type, since sizeof T decides how many bytes are
// taken.
template <class T>
T fieldAt(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

// The server side runs on the test's thread inside serveUntil, while the two stream handlers run
// on the client's thread. Results cross over through the members guarded by m, and tests wait for
// them by polling under serveUntil.
class StreamingClientTest : public streamtest::StreamingTest {
 protected:
  void SetUp() override {
    StreamingTest::SetUp();
    // The camera answers each request with the stream's head.
    onReceived = [this](TWSocket* s, size_t index) {
      // The comparison holds only once the whole request has arrived, so a request that comes in
      // pieces is answered after its last piece. Requiring cameras.size() == index gives each
      // connection a single answer and makes a socket's place in cameras equal its connection
      // number.
      if (answering && received[index] == kRequest && cameras.size() == index) {
        cameras.push_back(s);
        s->SendStr(kReplyHead);
      }
    };
    frames = IPtr<ISharedMemoryWithMutex>(new TSharedMemoryWithMutex(100000, kFrames));
    client = new TIndyStreamingClient(nullptr);
    client->SetName("camera");
    client->OnBgStreamSetup = [this](TObject* sender,
                                     const std::shared_ptr<TBlockingSocket>& http) {
      {
        // The lock covers just these two entries. The connect and the read of the reply below can
        // block, and holding m through them would also block a test that polls setupCount().
        std::lock_guard lk(m);
        setupTicks.push_back(plat::clock().ticks());
        senders.push_back(sender);
      }
      http->Connect("127.0.0.1", port, 5000);
      http->WriteStr(kRequest);
      std::string response, body;
      int32_t status = 0;
      IPtr<IAssociativeArray> fields;
      // Reads the reply head off the socket, so the streaming handler starts at the first part
      // head. With answering set to false this is where the setup stays blocked.
      getHttpRtspResponseAsString(http.get(), response, status, body, fields);
      std::lock_guard lk(m);
      statuses.push_back(status);
      // A dropped connection can leave part of a picture behind; without this clear it would be
      // joined to the first bytes of the next connection.
      accumulator.clear();
    };
    // Each call handles one read and returns early until a picture is complete, so a picture may
    // be spread over several calls, with the accumulator holding the bytes in between.
    client->OnBgStreaming = [this](TObject*, const std::shared_ptr<TBlockingSocket>& http) {
      if (readGate) readGate->WaitFor(INFINITE);
      const std::string chunk = http->ReadAvailable();
      // Raising is how the handler tells the client thread that the connection is gone;
      // ADropGivesAQuietReconnect relies on this to get its second setup.
      if (chunk.empty()) plat::raiseSocketError(10101, "recv");  // the camera ended the stream
      int32_t skipped = 0;
      if (!accumulator.isLastMessage(chunk.data(), int32_t(chunk.size()), true, skipped)) return;
      // The picture is copied into a string of its own before moveRemainderToFront() touches the
      // accumulator, because it is still needed for the frame buffer and for pictures.
      const std::string newest(accumulator.getBuffer(), size_t(accumulator.getDataLength()));
      accumulator.moveRemainderToFront();
      if (!frames->lock(5000)) throw Exception("frame buffer lock");
      frames->saveBuffer_jpeg(newest.data(), int64_t(newest.size()),
                              client->getVideoAdjustments_adjust(),
                              client->getVideoAdjustments_contrastAsInt(),
                              client->getVideoAdjustments_brightnessBoost());
      frames->unlock();
      // The picture is recorded only after it has been saved and the buffer unlocked. A test that
      // sees pictureCount() rise can therefore read the shared memory at once and find that
      // picture there.
      std::lock_guard lk(m);
      pictures.push_back(newest);
      // Added under the same lock as the new picture, so a test that has seen the picture also
      // sees the matching count.
      skippedTotal += skipped;
    };
  }
  void TearDown() override {
    // The gate must open before the delete: the destructor waits for the client's thread, and a
    // thread still parked in the handler's INFINITE wait would not end.
    if (readGate) readGate->SetEvent();
    delete client;
    drainQueue();
  }
  // Fits only the first connection of a test, since it waits for exactly one camera. The assertion
  // needs a void function, and its failure leaves this helper but not the calling test.
  void startAndWaitForStreaming() {
    client->startStreaming(requester);
    ASSERT_TRUE(hubtest::serveUntil([&] {
      return hasReply("Streaming has begun for the component named: camera") && cameras.size() == 1;
    }));
  }
  // Sends from the camera and waits until the bytes have left its socket.
  void camera(size_t index, const std::string& bytes) {
    cameras[index]->SendStr(bytes);
    // An empty send buffer does not mean that the client has read the bytes, so tests go on to
    // wait for pictureCount().
    ASSERT_TRUE(hubtest::serveUntil([&] { return cameras[index]->BufferedByteCount() == 0; }));
  }
  // Takes m, so it must not be called by code that already holds it; std::mutex is not recursive.
  size_t pictureCount() {
    std::lock_guard lk(m);
    return pictures.size();
  }
  size_t setupCount() {
    std::lock_guard lk(m);
    return setupTicks.size();
  }

  TIndyStreamingClient* client = nullptr;
  IPtr<ISharedMemoryWithMutex> frames;
  // Null lets reads run freely. A test that wants the gate creates it before startStreaming,
  // because the client's thread looks at the pointer without a lock. It is set once while later
  // reads wait on it again, so it has to stay signaled.
  std::unique_ptr<TEvent> readGate;
  bool answering = true;
  // Indexed by connection number: after a reconnect the old socket keeps its place and the new one
  // is added behind it.
  std::vector<TWSocket*> cameras;
  // Written by the client's thread.
  std::mutex m;
  TMessageAccumulator accumulator{partHead(), 200000};
  std::vector<plat::Ticks> setupTicks;
  std::vector<TObject*> senders;
  std::vector<int32_t> statuses;
  std::vector<std::string> pictures;
  // Counts pictures that were complete but overtaken by a newer one in the same read, and so were
  // not saved.
  int32_t skippedTotal = 0;
};

TEST_F(StreamingClientTest, TheNewestPictureGoesToTheFrameBuffer) {
  readGate = std::make_unique<TEvent>();  // the first read waits until the camera has sent
  startAndWaitForStreaming();
  EXPECT_EQ(statuses, std::vector<int32_t>{200});
  EXPECT_EQ(senders, std::vector<TObject*>{client});
  EXPECT_TRUE(client->isStreaming());
  EXPECT_EQ(client->getOpStateAsString(), "streaming");
  // Set while the handler is still held at the gate, because it reads the three values at the
  // moment it saves a picture; the header checks below expect them to arrive with the data.
  client->setVideoAdjustments_adjust(true);
  client->setVideoAdjustments_contrastAsInt(-3);
  client->setVideoAdjustments_brightnessBoost(25);

  // All three pictures are sent before the gate opens, so one read can find them together. The
  // last part head completes picture 3; pictures 1 and 2 are passed over, which gives one saved
  // picture and a skipped count of 2.
  camera(0,
         partHead() + picture(1) + partHead() + picture(2) + partHead() + picture(3) + partHead());
  readGate->SetEvent();
  ASSERT_TRUE(hubtest::serveUntil([&] { return pictureCount() == 1; }));
  EXPECT_TRUE(pictures[0] == picture(3));
  EXPECT_EQ(skippedTotal, 2);

  // No head is sent in front of this one: the head after picture 3 stayed in the accumulator as
  // the remainder and already opens it.
  camera(0, picture(4));  // a picture is complete only with the next part head
  camera(0, partHead());
  ASSERT_TRUE(hubtest::serveUntil([&] { return pictureCount() == 2; }));
  EXPECT_TRUE(pictures[1] == picture(4));
  EXPECT_EQ(skippedTotal, 2);

  // What a reader in another process sees.
  plat::SharedMemory header(sharedMemoryHeaderSectionName(kFrames));
  plat::SharedMemory data(sharedMemoryDataSectionName(kFrames));
  ASSERT_TRUE(header.valid() && data.valid());
  EXPECT_EQ(fieldAt<int64_t>(header.data(), offsetof(TSharedMemoryHeaderRec, dataLength)),
            int64_t(picture(4).size()));
  // Four pictures were sent but two were saved, so skipped pictures do not count as writes.
  EXPECT_EQ(fieldAt<int64_t>(header.data(), offsetof(TSharedMemoryHeaderRec, writeCount)), 2);
  EXPECT_EQ(fieldAt<uint8_t>(header.data(), offsetof(TSharedMemoryHeaderRec, adjust)), 1);
  EXPECT_EQ(fieldAt<int32_t>(header.data(), offsetof(TSharedMemoryHeaderRec, contrast)), -3);
  EXPECT_EQ(fieldAt<int32_t>(header.data(), offsetof(TSharedMemoryHeaderRec, brightnessBoost)), 25);
  // Compares just the 208 bytes of picture 4 (204 + 4), as the section may be larger than the data
  // in it.
  EXPECT_EQ(std::memcmp(data.data(), picture(4).data(), picture(4).size()), 0);
}

// The camera closing the connection: the thread connects again at once, without an error and
// without a re-start report; a re-start waits its delay in 50 ms steps first and is reported.
TEST_F(StreamingClientTest, ADropGivesAQuietReconnect) {
  // Created before the start, so that it is already capturing when the drop is reported.
  hubtest::DebugCapture debug;
  startAndWaitForStreaming();
  cameras[0]->Close();
  ASSERT_TRUE(hubtest::serveUntil([&] { return cameras.size() == 2 && client->isStreaming(); }));
  EXPECT_EQ(setupCount(), 2u);
  EXPECT_TRUE(
      sockettest::debugHas(debug, "EIdConnClosedGracefully occurred for component: camera"));
  EXPECT_FALSE(sockettest::debugHas(debug, "Background Exception"));
  // Compares the whole list, so an additional reply of any kind during the reconnect would fail
  // here.
  EXPECT_EQ(replies,
            std::vector<std::string>{"Streaming has begun for the component named: camera"});

  // A picture arriving intact over the second connection shows that the accumulator began afresh
  // with it.
  camera(1, partHead() + picture(7) + partHead());
  ASSERT_TRUE(hubtest::serveUntil([&] { return pictureCount() == 1; }));
  EXPECT_TRUE(pictures[0] == picture(7));

  const plat::Ticks restartedAt = plat::clock().ticks();
  client->restartStreaming(requester, 120);
  ASSERT_TRUE(hubtest::serveUntil([&] {
    return cameras.size() == 3 &&
           hasReply("Streaming has re-initiated for the component named: camera");
  }));
  // A delay of 120 ms is rounded up to whole steps: two steps give 100 ms, which is too short, so
  // the third setup comes after three steps, at 150 ms on the virtual clock.
  EXPECT_EQ(setupTicks[2] - restartedAt, 3u * INDY_RECONNECT_DELAY_STEP_MS);
  // The delay is used up by the one re-start; were it kept, a later drop would wait as well
  // instead of reconnecting at once.
  EXPECT_EQ(client->reconnectDelayMs(), 0);
  EXPECT_FALSE(sockettest::debugHas(debug, "Background Exception"));
}

TEST_F(StreamingClientTest, StopEndsTheThreadAndTellsTheRequester) {
  client->stopStreaming(requester);  // nothing runs: answered at once, nothing else
  EXPECT_EQ(replies, std::vector<std::string>{"Streaming is not in progress.  Nothing to stop."});
  EXPECT_EQ(client->getOpStateAsString(), "(none)");
  replies.clear();

  startAndWaitForStreaming();
  client->stopStreaming(requester);
  // Checked before serveUntil runs, so the state must change within stopStreaming itself and not
  // with the later reply.
  EXPECT_FALSE(client->isStreaming());
  EXPECT_EQ(client->getOpStateAsString(), "(none)");
  ASSERT_TRUE(
      hubtest::serveUntil([&] { return hasReply("Streaming has ended for the component named: camera"); }));
  EXPECT_EQ(setupCount(), 1u);  // no reconnect after a stop
  // The adjustments can be reached only while a thread is running, so after a stop even reading
  // them raises.
  EXPECT_EQ(
      raisedMessage([&] { client->getVideoAdjustments_adjust(); }),
      "(TIndyStreamingClient.getVideoAdjustments_adjust) The client thread is not assigned or "
      "is terminated.");
}

TEST_F(StreamingClientTest, RefusalsWithoutHandlersRequestersOrThread) {
  IPtr<ITinySocketEasyInterface> none;
  TIndyStreamingClient bare(nullptr);
  // The order of the cases matters. The first finds bare with no handlers and shows that the setup
  // handler is checked first; the second assigns that handler, which leaves only the streaming
  // handler missing. The adjustment cases need client never to have been started.
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { bare.startStreaming(requester); },
       "(TIndyStreamingClient.startStreaming) The stream setup event handler is unassigned."},
      {[&] {
         bare.OnBgStreamSetup = client->OnBgStreamSetup;
         bare.startStreaming(requester);
       },
       "(TIndyStreamingClient.startStreaming) The streaming event handler is unassigned."},
      {[&] { client->startStreaming(none); },
       "(TIndyStreamingClient.startStreaming) The easy tiny socket memo interface object is "
       "unassigned."},
      {[&] { client->stopStreaming(none); },
       "(TIndyStreamingClient.stopStreaming) The tiny easy socket interface is not assigned."},
      {[&] { client->setVideoAdjustments_adjust(true); },
       "(TIndyStreamingClient.setVideoAdjustments_adjust) The client thread is not assigned or is "
       "terminated."},
      {[&] { client->getVideoAdjustments_contrastAsInt(); },
       "(TIndyStreamingClient.getVideoAdjustments_contrastAsInt) The client thread is not assigned "
       "or is terminated."},
      {[&] { client->setVideoAdjustments_contrastAsInt(1); },
       "(TIndyStreamingClient.setVideoAdjustments_contrastAsInt) The client thread is not assigned "
       "or is terminated."},
      {[&] { client->getVideoAdjustments_brightnessBoost(); },
       "(TIndyStreamingClient.getVideoAdjustments_brightnessBoost) The client thread is not "
       "assigned or is terminated."},
      {[&] { client->setVideoAdjustments_brightnessBoost(1); },
       "(TIndyStreamingClient.setVideoAdjustments_brightnessBoost) The client thread is not "
       "assigned or is terminated."},
      {[&] {
         bool raiseIt = true;
         Exception e("x");
         client->OurBgExceptionRedirect(&bare, true, &e, raiseIt);
       },
       "(TIndyStreamingClient.OurBgExceptionRedirect) The sender is not us."},
  };
  for (const auto& c : cases) EXPECT_EQ(raisedMessage(c.call), c.error);
  // A refusal goes to the caller as an exception and changes nothing else: no thread was started
  // and no reply was sent.
  EXPECT_EQ(client->getOpStateAsString(), "(none)");
  EXPECT_FALSE(client->isStreaming());
  EXPECT_TRUE(replies.empty());
}

struct SeenException {
  std::string text;
  bool background = false;
};

// A setup that does not connect ends the thread through the background-exception handler; the
// handler clears the raise flag, so the thread ends quietly.
TEST_F(StreamingClientTest, AFailedConnectionAttemptGoesToTheBackgroundHandler) {
  std::mutex seenLock;
  std::vector<SeenException> seen;
  // Returns without connecting, so the thread itself finds the socket unconnected and raises. It
  // is replaced before the start, while no thread is using the handler.
  client->OnBgStreamSetup = [](TObject*, const std::shared_ptr<TBlockingSocket>&) {};
  client->OnBgException = [&](TObject* sender, bool background, Exception* e, bool& raiseIt) {
    EXPECT_EQ(sender, client);
    std::lock_guard lk(seenLock);
    seen.push_back({e->ClassName() + ": " + e->Message, background});
    raiseIt = false;
  };
  hubtest::DebugCapture debug;
  client->startStreaming(requester);
  ASSERT_TRUE(hubtest::serveUntil([&] {
    // Waits for the thread's end as well as for the exception, so a second exception on the way
    // out would still be counted below.
    std::lock_guard lk(seenLock);
    return !seen.empty() && client->getOpStateAsString() == "(none)";
  }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text,
            "EConnectionAttemptFailed: (TIndyStreamingClientThread.Execute) Connection attempt "
            "failed for component: camera");
  EXPECT_TRUE(seen[0].background);
  EXPECT_TRUE(
      sockettest::debugHas(debug, "(TCCEClientIndyComp.doBgException) Background Exception"));
  EXPECT_FALSE(hasReply("Streaming has begun for the component named: camera"));
}

// A stop that comes while the setup still connects ends that connect (the robot's address may
// never answer): the interrupted or failed connect is the stop's own doing, not a fault, and
// goes to no background handler.
TEST_F(StreamingClientTest, AStopDuringTheSetupEndsItQuietly) {
  const struct {
    const char* name;
    bool raises;  // the interrupted connect raises; else it returns unconnected
  } cases[] = {{"an interrupted connect", true}, {"a connect that gave up", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex seenLock;
    std::vector<std::string> seen;
    TEvent entered(nullptr, true, false, ""), gate(nullptr, true, false, "");
    // The second round uses a client made in this loop without SetUp's handlers, and
    // startStreaming refuses a client that has no streaming handler.
    client->OnBgStreaming = [](TObject*, const std::shared_ptr<TBlockingSocket>&) {};
    client->OnBgStreamSetup = [&, raises = c.raises](TObject*,
                                                     const std::shared_ptr<TBlockingSocket>&) {
      entered.SetEvent();
      gate.WaitFor(INFINITE);
      if (raises) plat::raiseSocketError(10004, "connect");
    };
    client->OnBgException = [&](TObject*, bool, Exception* e, bool& raiseIt) {
      std::lock_guard lk(seenLock);
      seen.push_back(e->ClassName() + ": " + e->Message);
      raiseIt = false;
    };
    client->startStreaming(requester);
    ASSERT_EQ(entered.WaitFor(10000), wrSignaled);
    // The thread is known to be inside the setup here, and the gate opens only after the stop. In
    // the other order the connect could fail before the stop and be reported as a real fault.
    client->stopStreaming(requester);
    gate.SetEvent();
    ASSERT_TRUE(hubtest::serveUntil([&] { return client->getOpStateAsString() == "(none)"; }));
    // The handlers hold references to this round's locals, so the thread must be gone before they
    // leave scope. The new client serves the next round and, after the last, TearDown.
    delete client;  // waits for the stopped thread
    client = new TIndyStreamingClient(nullptr);
    client->SetName("camera");
    std::lock_guard lk(seenLock);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(seen.empty()) << seen.front();
  }
}

// No stream within the time-out: the time-out disconnects (the waiting setup fails with it) and
// both are reported, the time-out from the main thread.
TEST_F(StreamingClientTest, NoStreamWithinTheTimeOutDisconnects) {
  answering = false;
  std::mutex seenLock;
  std::vector<SeenException> fromMain, fromThread;
  plat::Ticks timedOutAt = 0;
  // Called from the main thread for the time-out and from the client's thread for the failed
  // setup, hence the lock; the background flag tells the two apart.
  client->OnBgException = [&](TObject*, bool background, Exception* e, bool& raiseIt) {
    std::lock_guard lk(seenLock);
    (background ? fromThread : fromMain)
        .push_back({e->ClassName() + ": " + e->Message, background});
    if (!background) timedOutAt = plat::clock().ticks();
    raiseIt = false;
  };
  client->setTimeOutSeconds(2);
  const plat::Ticks startedAt = plat::clock().ticks();
  client->startStreaming(requester);
  ASSERT_TRUE(hubtest::serveUntil([&] {
    std::lock_guard lk(seenLock);
    return fromMain.size() + fromThread.size() == 2 && client->getOpStateAsString() == "(none)";
  }));
  // The countdown reaches 0 after two ticks and times out on the third.
  EXPECT_EQ(timedOutAt - startedAt, 3000u);
  ASSERT_EQ(fromMain.size(), 1u);
  EXPECT_EQ(fromMain[0].text,
            "ETimeOut: (TCCEClientIndyComp.ourOnTimeOut_disconnect) The send-commands session did "
            "not start successfully in the allotted time: 2 seconds.");
  ASSERT_EQ(fromThread.size(), 1u);
  // rfind with position 0 tests for a prefix. Only the class name and the error number are fixed
  // here, leaving the rest of the message free.
  EXPECT_EQ(fromThread[0].text.rfind("ESocketException: ", 0), 0u) << fromThread[0].text;
  EXPECT_NE(fromThread[0].text.find("#10004"), std::string::npos) << fromThread[0].text;
  EXPECT_FALSE(hasReply("Streaming has begun for the component named: camera"));
}

}  // namespace
