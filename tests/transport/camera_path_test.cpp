// The camera path end to end: a loopback camera serves a multipart JPEG stream; the streaming
// client's thread sets up and streams; the accumulator cuts the newest complete picture; the
// picture goes to the shared-memory frame buffer; the camera-reader stand-in reads it in another
// process. The camera closing its stream gives a quiet reconnect.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/debug_capture.h"
#include "common/real_time.h"
#include "plat/sync.h"
#include "support/camera_reader_process.h"
#include "support/camera_video_handler.h"
#include "support/debug_lines.h"
#include "support/loopback_camera_server.h"
#include "support/streaming_fixture.h"
#include "transport/indy_streaming_client.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

using cameratest::CameraReaderProcess;
using cameratest::pictureLine;

const std::string kFrames = "cam_path_test";
const std::string kOpened = "opened cam_path_test capacity=100000";
const std::string kBegun = "Streaming has begun for the component named: camera";

// A JPEG-like picture of n bytes: SOI, bytes above 0x7F with the part head less its last byte
// inside (a near miss of the delimiter), EOI.
std::string picture(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(0x80 + (i * 7 + size_t(seed)) % 120);
  const std::string nearMiss = buildMultipartJpegPartHeader("myboundary");
  s.replace(n / 3, nearMiss.size() - 1, nearMiss.substr(0, nearMiss.size() - 1));
  s[0] = char(0xFF);
  s[1] = char(0xD8);
  s[n - 2] = char(0xFF);
  s[n - 1] = char(0xD9);
  return s;
}

class CameraPathTest : public streamtest::RequesterTest {
 protected:
  void SetUp() override {
    RequesterTest::SetUp();
    frames = IPtr<ISharedMemoryWithMutex>(new TSharedMemoryWithMutex(100000, kFrames));
    handler =
        std::make_unique<cameratest::CameraVideoHandler>(camera.port(), frames, camera.boundary());
    client = std::make_unique<TIndyStreamingClient>(nullptr);
    client->SetName("camera");
    handler->readGate = &readGate;
    handler->attach(*client);
  }
  void TearDown() override {
    readGate.SetEvent();
    saveGate.SetEvent();
    client.reset();
    drainQueue();
  }

  void startStreaming() {
    client->startStreaming(requester);
    ASSERT_TRUE(hubtest::serveUntil([&] { return hasReply(kBegun) && camera.streamCount() == 1; }));
    expectedRead += camera.partHead().size();  // the first part head comes with the stream head
  }
  // Sends the bytes cut at the given positions, each piece read by the client before the next
  // one goes.
  void sendInPieces(size_t stream, const std::string& bytes, const std::vector<size_t>& cuts) {
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
      camera.send(stream, bytes.substr(from, end - from));
      expectedRead += end - from;
      ASSERT_TRUE(hubtest::serveUntil([&] { return size_t(handler->bytesRead.load()) == expectedRead; }))
          << "read " << handler->bytesRead.load() << " of " << expectedRead;
      from = end;
    }
  }
  void setAdjustments() {
    client->setVideoAdjustments_adjust(true);
    client->setVideoAdjustments_contrastAsInt(-3);
    client->setVideoAdjustments_brightnessBoost(25);
  }

  cameratest::LoopbackCameraServer camera;
  IPtr<ISharedMemoryWithMutex> frames;
  TEvent readGate{nullptr, true, true, ""};  // open unless a test closes it
  TEvent saveGate;
  std::unique_ptr<cameratest::CameraVideoHandler> handler;
  std::unique_ptr<TIndyStreamingClient> client;
  size_t expectedRead = 0;
};

// However the stream is cut into reads, every picture reaches the reader whole, with its header
// and the client's adjustments, and a near miss of the delimiter inside a picture cuts nothing.
TEST_F(CameraPathTest, EveryPictureReachesTheReaderWhole) {
  const size_t head = camera.partHead().size();
  const struct {
    const char* what;
    size_t size;
    std::vector<size_t> cuts;  // positions in picture + part head
  } deliveries[] = {
      {"in one piece", 300, {}},
      {"cut inside the picture", 4000, {2000}},
      {"cut inside the part head", 1200, {1200 + 5}},
      {"cut before the part head's last byte", 800, {800 + head - 1}},
      {"cut after SOI and before EOI", 500, {2, 499}},
      {"in pieces of 97 bytes", 1000, {97, 194, 291, 388, 485, 582, 679, 776, 873, 970, 1015}},
      {"the largest picture", 60000, {30000}},
  };
  const int count = int(std::size(deliveries));
  CameraReaderProcess reader(kFrames + " --until=" + std::to_string(count));
  ASSERT_TRUE(reader.waitForLine(kOpened));
  startStreaming();
  EXPECT_EQ(camera.requests(), std::vector<std::string>{cameratest::kCameraRequest});
  EXPECT_EQ(handler->lastStatus.load(), 200);
  setAdjustments();

  std::vector<std::string> expected = {kOpened};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(deliveries[i].what);
    sendInPieces(0, camera.unit(picture(deliveries[i].size, i)), deliveries[i].cuts);
    expected.push_back(pictureLine(i + 1, deliveries[i].size, 1, -3, 25));
    ASSERT_TRUE(reader.waitForLine(expected.back()));
  }
  expected.push_back("read=" + std::to_string(count) + " skipped=0 broken=0");
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(reader.lines(), expected);
  EXPECT_EQ(handler->saved.load(), count);
  EXPECT_EQ(handler->skipped.load(), 0);
}

// Pictures that arrive faster than they are read: only the newest complete one is written, and
// the accumulator counts the ones it dropped; the reader still sees every save.
TEST_F(CameraPathTest, ABurstWritesTheNewestPictureAndCountsTheSkipped) {
  CameraReaderProcess reader(kFrames + " --until=2");
  ASSERT_TRUE(reader.waitForLine(kOpened));
  readGate.ResetEvent();  // the first read waits until the camera has sent the burst
  startStreaming();
  camera.send(0, camera.unit(picture(400, 1)) + camera.unit(picture(500, 2)) +
                     camera.unit(picture(600, 3)));
  ASSERT_TRUE(hubtest::serveUntil([&] { return camera.buffered(0) == 0; }));
  readGate.SetEvent();
  ASSERT_TRUE(reader.waitForLine(pictureLine(1, 600)));
  EXPECT_EQ(handler->skipped.load(), 2);

  camera.send(0, camera.unit(picture(700, 4)));
  ASSERT_TRUE(reader.waitForLine(pictureLine(2, 700)));
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(reader.lines(),
            (std::vector<std::string>{kOpened, pictureLine(1, 600), pictureLine(2, 700),
                                      "read=2 skipped=0 broken=0"}));
  EXPECT_EQ(handler->saved.load(), 2);
  EXPECT_EQ(handler->skipped.load(), 2);
}

// The camera ends its stream in the middle of a picture: the thread connects again at once,
// quietly (a trace line, no error, no re-start report), the cut picture never reaches the
// reader, the next stream's pictures do, and the start time-out does not come back.
TEST_F(CameraPathTest, TheCameraClosingTheStreamGivesAQuietReconnect) {
  hubtest::DebugCapture debug;
  CameraReaderProcess reader(kFrames + " --until=2");
  ASSERT_TRUE(reader.waitForLine(kOpened));
  startStreaming();
  sendInPieces(0, camera.unit(picture(900, 1)), {});
  ASSERT_TRUE(reader.waitForLine(pictureLine(1, 900)));

  sendInPieces(0, picture(900, 2).substr(0, 450), {});
  camera.close(0);
  ASSERT_TRUE(hubtest::serveUntil([&] {
    return camera.streamCount() == 2 && handler->setups.load() == 2 && client->isStreaming();
  }));
  expectedRead += camera.partHead().size();
  EXPECT_EQ(camera.requests(),
            (std::vector<std::string>{cameratest::kCameraRequest, cameratest::kCameraRequest}));
  EXPECT_TRUE(
      sockettest::debugHas(debug, "EIdConnClosedGracefully occurred for component: camera"));

  sendInPieces(1, camera.unit(picture(1100, 3)), {550});
  ASSERT_TRUE(reader.waitForLine(pictureLine(2, 1100)));
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(reader.lines(),
            (std::vector<std::string>{kOpened, pictureLine(1, 900), pictureLine(2, 1100),
                                      "read=2 skipped=0 broken=0"}));

  time_->advance(2 * INDY_DEFAULT_TIME_OUT_SECONDS * 1000);
  EXPECT_TRUE(client->isStreaming());
  EXPECT_EQ(client->getOpStateAsString(), "streaming");
  EXPECT_EQ(handler->setups.load(), 2);
  EXPECT_FALSE(sockettest::debugHas(debug, "Background Exception"));
  EXPECT_EQ(replies, std::vector<std::string>{kBegun});
}

// A stop that comes while the thread is about to save a picture: the handler still reads the
// client's adjustments on its own thread, the picture is saved, and the thread ends without an
// error; hold() keeps the thread before its save until stop() has begun.
class StopDuringASaveTest : public CameraPathTest {
 protected:
  void stopDuringASave(const std::function<void()>& hold, const std::function<void()>& stop) {
    hubtest::DebugCapture debug;
    handler->beforeSave = hold;
    startStreaming();
    setAdjustments();
    sendInPieces(0, camera.unit(picture(300, 1)), {});  // the thread now holds before its save
    stop();
    EXPECT_EQ(handler->saved.load(), 1);
    TSharedMemoryHeaderRec h;
    EXPECT_EQ(frames->getWriteCount(), 1);
    frames->getHeader(h);
    EXPECT_EQ(int(h.adjust), 1);
    EXPECT_EQ(int32_t{h.contrast}, -3);
    EXPECT_EQ(int32_t{h.brightnessBoost}, 25);
    EXPECT_FALSE(sockettest::debugHas(debug, "Background Exception"));
    EXPECT_FALSE(sockettest::debugHas(debug, "not assigned or is terminated"));
  }
};

TEST_F(StopDuringASaveTest, ByStopStreaming) {
  stopDuringASave([&] { saveGate.WaitFor(INFINITE); },
                  [&] {
                    client->stopStreaming(requester);
                    saveGate.SetEvent();
                    ASSERT_TRUE(hubtest::serveUntil([&] {
                      return hasReply("Streaming has ended for the component named: camera");
                    }));
                  });
}

// The component's end waits for its thread, which goes on once the component has let it go (seen
// from a thread outside plat's clock: the clock stands still while the component waits).
TEST_F(StopDuringASaveTest, ByTheComponentsEnd) {
  TIndyStreamingClient* going = client.get();
  stopDuringASave([&] { saveGate.WaitFor(INFINITE); },
                  [&] {
                    std::thread opener([&] {
                      hubtest::eventually([&] { return !going->isStreaming(); }, 20000);
                      saveGate.SetEvent();
                    });
                    client.reset();
                    opener.join();
                  });
}

}  // namespace
