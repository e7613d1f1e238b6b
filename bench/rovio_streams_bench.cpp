// The robot's camera path at 30 pictures a second: the robot stand-in in its own process serves
// pictures of about 40 KB, the server's camera stream (TRovioStreams: the streaming client's
// thread, 5000-byte reads, the accumulator keeping the newest picture, the shared-memory frame
// buffer write under its mutex) takes it in. Reported: the process's CPU time per second of
// streaming as a share of one core, and the pictures written per second. The baseline in the same
// run is the bare read of the same MJPEG stream (the same request, the reply head, then every byte
// read and dropped on a thread of its own: no accumulator, no frame buffer). The same path with a
// recording running (the session's frame store writer taking every picture) is measured against
// the path without it. Each runs 5 s of wall time; the stand-in's own CPU is not counted (another
// process).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "common/rovio_standin_process.h"
#include "plat/blocking_socket.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "round_trips.h"
#include "server/recording_store_writer.h"
#include "server/rovio_streams.h"
#include "server/support/rovio_device_config.h"
#include "transport/http_rtsp_response.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 5.0;

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class TQuietRequester : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  TQuietRequester() : TPostMessageUserData("bench") {}
  std::string getRequestStepID() override { return ""; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>&, bool) override { ++errors; }
  void sendMessageToRemoteClient(const std::string&) override {}
  void sendSimpleResult(const IPtr<IAssociativeArray>&) override {}
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override {}
  void sendCCJResult(const IPtr<IInterface>&) override {}
  int errors = 0;
};

class TBenchHost : public IRovioStreamsHost {
 public:
  TDeviceConfiguration_remote config;
  void getDeviceConfig(TDeviceConfiguration_remote& c) override { c = config; }
  bool isAP2APStreamReady() override { return false; }
  void selectVideoStreamTab() override {}
  std::string componentLogName() override { return "frmMainHubrion"; }
  void addLogLine(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
  IPtr<ITinySocketEasyInterface> getMasterConnection() override { return nullptr; }
  bool isAutoMuteActive() override { return false; }
  long double autoMuteVolumeMultiplier() override { return 0.1L; }
  long double micVolumeMultiplier() override { return 1.0L; }
  bool isRemlinkSessionInProgress() override { return false; }
  void sendAudioToSkype_direct(const void*, int, int) override {}
  void startLocalChains() override {}
  void stopLocalChains() override {}
  bool playRovioAudioInLocally(const std::string&, const int16_t*, int) override { return false; }
};

// One stand-in for the whole run, at 30 pictures a second of about 40 KB each.
struct Rig {
  std::unique_ptr<hubtest::RovioStandinProcess> rovio;
  TBenchHost host;
  bool ready = false;

  Rig() {
    const std::string appdata =
        (std::filesystem::temp_directory_path() / "rovio-streams-bench").string();
    std::filesystem::create_directories(appdata);
    ::setenv("PLAT_APPDATA", appdata.c_str(), 1);
    plat::setDebugSink(std::make_shared<benchround::TDroppingDebugSink>());
    // A picture of about 40 KB, as a 640x480 camera picture is: SOI, filler, EOI.
    const std::string pictures = appdata + "/pictures";
    std::filesystem::create_directories(pictures);
    std::string jpeg(40 * 1024, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : jpeg) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = char(0x80 | (x & 0x7F));  // no 0xFF: no marker inside
    }
    jpeg[0] = '\xFF';
    jpeg[1] = '\xD8';
    jpeg[jpeg.size() - 2] = '\xFF';
    jpeg[jpeg.size() - 1] = '\xD9';
    std::ofstream(pictures + "/1.jpg", std::ios::binary) << jpeg;
    rovio = std::make_unique<hubtest::RovioStandinProcess>(
        std::vector<std::string>{"--jpeg-dir=" + pictures});
    if (!rovio->start()) return;
    rovio->setReport("frame_rate=30");
    host.config = servertest::rovioDeviceConfig(*rovio);
    ready = true;
  }
};
Rig* rig = nullptr;

struct Figures {
  double corePercent = 0;
  double picturesPerSecond = 0;
  double megabytesPerSecond = 0;
  int32_t storedPictures = 0;  // with a recording: the frame store's records
};
Figures gBare, gPath, gRecording;

void report(benchmark::State& state, const Figures& f) {
  state.counters["core_pct"] = f.corePercent;
  state.counters["pictures_per_s"] = f.picturesPerSecond;
  state.counters["MB_per_s"] = f.megabytesPerSecond;
}

void BM_BareMjpegRead(benchmark::State& state) {
  if (!rig->ready) {
    state.SkipWithError("the robot stand-in did not start");
    return;
  }
  for (auto _ : state) {
    auto socket = std::make_shared<TBlockingSocket>();
    std::atomic<int64_t> bytes{0};
    std::thread reader([&] {
      try {
        socket->Connect("127.0.0.1", WORD(rig->host.config.port));
        socket->WriteStr(buildRovioCameraRequest(rig->host.config));
        std::string response, body;
        int32_t status = 0;
        IPtr<IAssociativeArray> headers;
        getHttpRtspResponseAsString(socket.get(), response, status, body, headers);
        for (;;) {
          const std::string chunk = socket->ReadAvailable(ROVIO_CAMERA_READ_BYTES);
          if (chunk.empty()) break;
          bytes += int64_t(chunk.size());
        }
      } catch (const std::exception&) {
        // the close at the end
      }
    });
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = processCpuSeconds() - cpu0;
    socket->Close();
    reader.join();
    gBare.corePercent = 100.0 * cpu / wall;
    gBare.megabytesPerSecond = double(bytes.load()) / wall / 1e6;
  }
  report(state, gBare);
}
BENCHMARK(BM_BareMjpegRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The camera path for 5 s; with a recording, the frame store writer takes every picture as well.
void runCameraPath(benchmark::State& state, bool recording, Figures& figures) {
  if (!rig->ready) {
    state.SkipWithError("the robot stand-in did not start");
    return;
  }
  const IPtr<ISharedMemoryWithMutex> frames = getGlobalSharedMemoryWithMutex();
  for (auto _ : state) {
    IPtr<TQuietRequester> requester(new TQuietRequester());
    auto streams = std::make_unique<TRovioStreams>(&rig->host);
    std::shared_ptr<TRecordingStoreWriter> store;
    if (recording) {
      store = TRecordingStoreWriter::newFrameStore({640, 480, 30}, "IndyStreamingClient_videoin_");
      streams->setVideoWriter(store);
    }
    streams->startVideo(requester);
    // The first picture in: the stream is set up.
    const auto setupDeadline = Clock::now() + std::chrono::seconds(10);
    const int64_t first = frames->getWriteCount();
    while (frames->getWriteCount() == first && Clock::now() < setupDeadline) {
      plat::ProcessPendingMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    const int64_t count0 = frames->getWriteCount();
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(kSeconds);
    while (Clock::now() < end) {
      plat::ProcessPendingMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = processCpuSeconds() - cpu0;
    const int64_t pictures = frames->getWriteCount() - count0;
    const int64_t size = frames->getDataSize();
    if (store) {
      streams->setVideoWriter(nullptr);
      figures.storedPictures = store->recordCount();
      store->close();
      std::filesystem::remove(store->fileName());
    }
    streams.reset();
    plat::ProcessPendingMessages();
    figures.corePercent = 100.0 * cpu / wall;
    figures.picturesPerSecond = double(pictures) / wall;
    figures.megabytesPerSecond = double(pictures) * double(size) / wall / 1e6;
    if (requester->errors) state.SkipWithError("the camera stream reported an error");
  }
  report(state, figures);
}

void BM_CameraPathToFrameBuffer(benchmark::State& state) { runCameraPath(state, false, gPath); }
BENCHMARK(BM_CameraPathToFrameBuffer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CameraPathRecording(benchmark::State& state) { runCameraPath(state, true, gRecording); }
BENCHMARK(BM_CameraPathRecording)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchrun::TBenchRun benchRun;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  rig = new Rig();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf(
      "\ncamera path at 30 pictures a second: %.2f %% of a core (target under 5 %%), %.1f "
      "pictures/s, %.2f MB/s\nbare MJPEG read of the same stream: %.2f %% of a core, %.2f "
      "MB/s\npath over bare read: %.1fx CPU\n",
      gPath.corePercent, gPath.picturesPerSecond, gPath.megabytesPerSecond, gBare.corePercent,
      gBare.megabytesPerSecond, gBare.corePercent > 0 ? gPath.corePercent / gBare.corePercent : 0);
  std::printf(
      "camera path recording (the frame store writer on): %.2f %% of a core, %.1f pictures/s, "
      "%d pictures stored\nrecording over the path without it: %.2fx CPU (target 1.2x at most)\n",
      gRecording.corePercent, gRecording.picturesPerSecond, int(gRecording.storedPictures),
      gPath.corePercent > 0 ? gRecording.corePercent / gPath.corePercent : 0);
  delete rig;
  return 0;
}
